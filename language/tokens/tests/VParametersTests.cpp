// Parameter declarations read from token lines, and written back as text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TokenTestSupport.h"
#include "VLegacyLanguage.h"
#include "VParameters.h"
#include "VZqFormulaBuilder.h"
#include "nuxo/VString.h"

namespace {

constexpr int16_t kText = 284;
constexpr int16_t kInteger = 283;
constexpr int16_t kObject = 1216;
constexpr int16_t kClassStore = 1710;

// Writes a declaration line token by token.
class Line {
public:
    Line& Open() { return Keyword(pareng); }
    Line& Close() { return Keyword(parend); }
    Line& Semicolon() { return Keyword(virgule); }
    Line& Colon() { return Keyword(deuxpoint); }
    Line& Arrow() { return Keyword(pointeur); }
    Line& Keyword(calctyp type) {
        EXPECT_TRUE(fBuilder.PutKeyword(type));
        return *this;
    }
    Line& Local(const char* name) { return Named(localvar, name); }
    Line& Member(const char* name) {
        EXPECT_TRUE(fBuilder.PutMember(nuxo::VString(name)));
        return *this;
    }
    Line& Command(int16_t number) {
        EXPECT_TRUE(fBuilder.PutCommand(number));
        return *this;
    }
    Line& Primitive(int16_t number) {
        champoper token{};
        token.type = tokenPrimitiveType;
        WriteTokenInt16(token.payload, number);
        EXPECT_TRUE(fBuilder.Put(&token));
        return *this;
    }
    Line& Comment(const char* text, uint8_t flag) {
        champoper token{};
        token.type = comment;
        token.flag = flag;
        token.payload[2] = uint8_t(std::strlen(text));
        std::memcpy(token.payload + 3, text, token.payload[2]);
        EXPECT_TRUE(fBuilder.Put(&token));
        return *this;
    }
    Line& Named(calctyp type, const char* name) {
        std::vector<uint8_t> bytes = NamedToken(uint8_t(type), name);
        champoper token{};
        std::memcpy(&token, bytes.data(), bytes.size());
        EXPECT_TRUE(fBuilder.Put(&token));
        return *this;
    }
    calcrec** Create() { return fBuilder.Create(); }

private:
    VZqFormulaBuilder fBuilder;
};

std::string Names(const VParameters& parameters) {
    std::string names;
    for (int32_t i = 0; i < parameters.GetCount(); ++i) {
        const Parameter& p = parameters.Get(i);
        std::string name(p.name.GetLength(), ' ');
        for (int32_t k = 0; k < p.name.GetLength(); ++k) name[size_t(k)] = char(p.name.GetUniChar(k + 1));
        names += (i > 0 ? "," : "") + name + ":" + std::to_string(p.type);
        if (!p.className.IsEmpty()) names += "." + std::to_string(p.className.GetLength());
    }
    return names;
}

TEST(ParameterDeclarations, Lists) {
    struct Case {
        std::function<void(Line&)> write;
        bool declaration;
        bool wellFormed;
        std::string parameters;  // element 0 first: name:type, ".n" for a class name of n characters
        const char* what;
    };
    const Case cases[] = {
        {[](Line& l) { l.Open().Close(); }, false, true, ":0", "an empty list"},
        {[](Line&) {}, false, true, ":0", "no list at all"},
        {[](Line& l) { l.Open().Local("a").Semicolon().Local("b").Close(); }, false, true, ":0,a:1683,b:1683",
         "untyped parameters are variants"},
        {[](Line& l) { l.Open().Local("a").Colon().Command(kText).Semicolon().Local("o").Colon().Command(kClassStore)
                           .Member("Person").Close(); },
         false, true, ":0,a:284,o:1710.6", "types and a class name"},
        {[](Line& l) { l.Open().Local("n").Colon().Primitive(kInteger).Close(); }, false, true, ":0,n:283",
         "a primitive type"},
        {[](Line& l) { l.Open().Local("a").Semicolon().Local("A").Close(); }, false, false, ":0,a:1683,A:1683",
         "a name declared twice: both kept"},
        {[](Line& l) { l.Open().Local("a").Semicolon().Local("b"); }, false, false, ":0,a:1683,b:1683",
         "the line ends before the closing parenthesis"},
        {[](Line& l) { l.Open().Local("a").Semicolon().Close(); }, false, true, ":0,a:1683", "a separator before ')'"},
        {[](Line& l) { l.Open().Named(variab, "p").Close(); }, false, false, ":0", "a process variable"},
        {[](Line& l) { l.Open().Local("a").Colon().Local("t").Close(); }, false, false, ":0", "a type that is no type"},
        {[](Line& l) { l.Open().Local("a").Close().Local("b"); }, false, false, ":0,a:1683",
         "something after the list"},
        {[](Line& l) { l.Open().Local("a").Close().Comment("note", 0); }, false, true, ":0,a:1683",
         "a line comment after the list"},
        {[](Line& l) { l.Open().Comment("", kCommentBlockOpen).Local("a").Comment("x", kCommentBlockLine).Close(); },
         false, true, ":0,a:1683", "block-comment pieces are skipped"},
        {[](Line& l) { l.Open().Local("a").Close().Arrow().Local("r").Colon().Command(kObject); }, true, true,
         "r:1216,a:1683", "a result with its type"},
        {[](Line& l) { l.Open().Close().Colon().Command(kText); }, true, true, ":284", "a result type only"},
        {[](Line& l) { l.Arrow().Local("r"); }, true, true, "r:1683", "a result name only, no list"},
        {[](Line& l) { l.Open().Local("a").Close().Arrow().Local("a"); }, true, false, "a:1683,a:1683",
         "the result named like a parameter"},
        {[](Line& l) { l.Open().Close().Arrow().Command(3); }, true, false, ":0", "an arrow without a name"},
        {[](Line& l) { l.Open().Close().Colon().Local("x"); }, true, false, ":0", "a colon without a type"},
    };
    for (const Case& c : cases) {
        Line line;
        c.write(line);
        StFormula formula(line.Create());
        VParameters parameters;
        int16_t position = 0;
        EXPECT_EQ(c.wellFormed, VParameters::GetParametersFromFunction(formula, position, &parameters, c.declaration))
            << c.what;
        EXPECT_EQ(c.parameters, Names(parameters)) << c.what;
        int16_t again = 0;
        EXPECT_EQ(c.wellFormed, VParameters::GetParametersFromFunction(formula, again, nullptr, c.declaration))
            << c.what << ": the same without a list";
        EXPECT_EQ(position, again) << c.what;
    }
}

TEST(ParameterDeclarations, ThePositionStopsWhereReadingStopped) {
    Line line;
    line.Open().Local("a").Close().Local("next");
    StFormula formula(line.Create());
    int16_t position = 0;
    VParameters::GetParametersFromFunction(formula, position, nullptr, true);
    champoper* token;
    get2champ(formula, &token, &position);
    EXPECT_EQ(localvar, token->type) << "the token after the declaration is left to the caller";
}

TEST(ParameterDeclarations, ToString) {
    VLegacyLanguage language;
    language.Init(nullptr, true);  // no resources: only the declaration types are set
    struct Case {
        std::vector<Parameter> parameters;
        const char* withTypes;
        const char* withoutTypes;
    };
    const Case cases[] = {
        {{{nuxo::VString(), 0, nuxo::VString()}}, "()", "()"},
        {{{nuxo::VString(), 0, nuxo::VString()},
          {nuxo::VString("a"), kText, nuxo::VString()},
          {nuxo::VString("o"), kClassStore, nuxo::VString("Person")}},
         "($a : Text; $o : cs.Person)", "($a; $o)"},
        {{{nuxo::VString("r"), kObject, nuxo::VString()}, {nuxo::VString("a"), 1683, nuxo::VString()}},
         "($a : Variant)->$r : Object", "($a)->$r"},
        {{{nuxo::VString(), kInteger, nuxo::VString()}}, "() : Integer", "()"},
        {{}, "()", "()"},
    };
    for (const Case& c : cases) {
        VParameters parameters;
        for (const Parameter& p : c.parameters) parameters.Add(p);
        nuxo::VString text("x");
        parameters.ToString(text, true, &language);
        EXPECT_TRUE(text.EqualToStringRaw(nuxo::VString((std::string("x") + c.withTypes).c_str()))) << c.withTypes;
        text.Clear();
        parameters.ToString(text, false, &language);
        EXPECT_TRUE(text.EqualToStringRaw(nuxo::VString(c.withoutTypes))) << c.withoutTypes;
    }
}

}  // namespace
