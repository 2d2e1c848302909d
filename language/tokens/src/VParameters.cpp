// Parameter declarations. Block-comment pieces are skipped like blanks; a line comment ends the
// declaration as the end of the line does, and the position is left before it.
#include "VParameters.h"

#include "TokenStrings.h"
#include "VLegacyLanguage.h"

namespace {

// Walks the tokens of the declaration, keeping the start of the last token read so that a token
// that belongs to what follows can be given back.
class DeclarationReader {
public:
    DeclarationReader(calcrec** formula, int16_t position) : fFormula(formula), fPosition(position) {}

    calctyp Next() {
        fBefore = fPosition;
        get2champ(fFormula, &fToken, &fPosition);
        if (fToken->type == comment) {
            fPosition = fBefore;
            return plusrien;
        }
        return fToken->type;
    }
    void GiveBack() { fPosition = fBefore; }
    int16_t GetPosition() const { return fPosition; }
    nuxo::VString GetName() const {
        nuxo::VString name;
        TokenStringToVString(fToken->payload, name);
        return name;
    }
    int16_t GetNumber() const { return ReadTokenInt16(fToken->payload); }

private:
    calcrec** fFormula;
    int16_t fPosition;
    int16_t fBefore = 0;
    champoper* fToken = nullptr;
};

bool IsDeclared(const std::vector<nuxo::VString>& declared, const nuxo::VString& name) {
    for (const nuxo::VString& other : declared)
        if (other.CompareToStringRawCase(name) == 0) return true;
    return false;
}

bool IsTypeToken(calctyp type) { return type == fonction || type == tokenPrimitiveType; }

}  // namespace

bool VParameters::GetParametersFromFunction(calcrec** formula, int16_t& position, VParameters* parameters,
                                            bool declaration) {
    if (parameters != nullptr) {
        parameters->Clear();
        parameters->Add(Parameter{});
    }
    bool wellFormed = true;
    std::vector<nuxo::VString> declared;
    DeclarationReader reader(formula, position);
    if (reader.Next() != pareng) {
        reader.GiveBack();
    } else {
        for (calctyp type = reader.Next(); type != parend; type = reader.Next()) {
            nuxo::VString name = type == localvar ? reader.GetName() : nuxo::VString();
            if (name.IsEmpty()) {
                position = reader.GetPosition();
                return false;
            }
            if (IsDeclared(declared, name)) wellFormed = false;
            Parameter parameter{name, kVariantType, nuxo::VString()};
            type = reader.Next();
            if (type == deuxpoint) {
                if (!IsTypeToken(reader.Next())) {
                    position = reader.GetPosition();
                    return false;
                }
                parameter.type = reader.GetNumber();
                type = reader.Next();
                if (type == tokenMember) {
                    parameter.className = reader.GetName();
                    type = reader.Next();
                }
            }
            if (parameters != nullptr) parameters->Add(parameter);
            declared.push_back(name);
            if (type == virgule) continue;
            if (type == plusrien) wellFormed = false;
            if (type != parend) reader.GiveBack();
            break;
        }
    }
    position = reader.GetPosition();

    if (!declaration) {
        if (reader.Next() != plusrien) wellFormed = false;
        return wellFormed;
    }

    Parameter result{nuxo::VString(), kVariantType, nuxo::VString()};
    bool hasResult = false;
    calctyp type = reader.Next();
    if (type == pointeur) {
        if (reader.Next() == localvar) {
            nuxo::VString name = reader.GetName();
            if (!name.IsEmpty()) {
                if (IsDeclared(declared, name)) wellFormed = false;
                result.name = name;
                hasResult = true;
            }
        } else {
            wellFormed = false;
            reader.GiveBack();
        }
        type = reader.Next();
    }
    if (type == deuxpoint) {
        type = reader.Next();
        if (IsTypeToken(type)) {
            result.type = reader.GetNumber();
            hasResult = true;
            if (type == fonction) {
                if (reader.Next() == tokenMember)
                    result.className = reader.GetName();
                else
                    reader.GiveBack();
            }
        } else {
            wellFormed = false;
            reader.GiveBack();
        }
    } else {
        reader.GiveBack();
    }
    if (parameters != nullptr && hasResult) parameters->Get(0) = result;
    position = reader.GetPosition();
    return wellFormed;
}

void VParameters::ToString(nuxo::VString& text, bool withTypes, const VLegacyLanguage* language) const {
    if (language == nullptr) language = &VLegacyLanguage::sInstance;
    auto appendType = [&](const Parameter& parameter) {
        nuxo::VString typeName;
        language->GetTypeName(parameter.type, typeName);
        text.AppendCString(" : ").AppendString(typeName);
        if (!parameter.className.IsEmpty()) text.AppendUniChar('.').AppendString(parameter.className);
    };
    text.AppendString(VLegacyLanguage::stleftpar);
    for (int32_t i = 1; i < GetCount(); ++i) {
        if (i > 1) text.AppendString(VLegacyLanguage::stseparateur).AppendUniChar(' ');
        text.AppendString(VLegacyLanguage::stlocalvar).AppendString(fParameters[size_t(i)].name);
        if (withTypes) appendType(fParameters[size_t(i)]);
    }
    text.AppendString(VLegacyLanguage::strightpar);
    if (GetCount() > 0 && fParameters[0].type >= 1) {
        const Parameter& result = fParameters[0];
        if (!result.name.IsEmpty())
            text.AppendString(VLegacyLanguage::stpointeur).AppendString(VLegacyLanguage::stlocalvar).AppendString(result.name);
        if (withTypes) appendType(result);
    }
}
