// The parser of the lines inside an SQL block: a line that is the block's closing keyword (any
// case) ends the block; every other line is SQL text kept as it was typed. Blocks do not nest:
// the opening keyword inside a block is SQL text too.
#pragma once

#include "CParser.h"

class CSQLParser : public CParser {
public:
    CSQLParser(bool allowInvisibleMethods, ILanguageDatabase* database, const VLegacyLanguage* language);
    ~CSQLParser() override = default;

    using CParser::Parse;
    int32_t Parse(ILanguageTable* table, const BGString& text, bool flag, ACommandEnabler* enabler) override;
};

// Whether the text is a valid name, by the line parser of the open database with the program's
// dictionary.
bool ValidIdentifier(const nuxo::VString& text);
