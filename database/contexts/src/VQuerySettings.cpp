#include "VQuerySettings.h"

#include "CVConversions.h"
#include "VZqPointer.h"
#include "calculs.h"
#include "nuxo/VValue.h"
#include "vzqtokens.h"

using namespace nuxo;

// ---- VQuerySettings

VQuerySettings::VQuerySettings(const VQuerySettings& inOther)
    : VObject(),
      fKind(inOther.fKind),
      fName(inOther.fName),
      fVariable(inOther.fVariable),
      fLimit(inOther.fLimit),
      fLock(inOther.fLock),
      fMode(inOther.fMode) {
    if (fVariable != nullptr) fVariable->Retain();
}

VQuerySettings::~VQuerySettings() { _ReleaseVariable(); }

void VQuerySettings::_ReleaseVariable() {
    if (fVariable != nullptr) fVariable->Release();
    fVariable = nullptr;
}

void VQuerySettings::RestoreDefaults() {
    fKind = kCurrentSelection;
    fLimit = 0;
    fLock = false;
    fMode = 0;
    _ReleaseVariable();
}

void VQuerySettings::SetContainerCurrentSelection() {
    _ReleaseVariable();
    fKind = kCurrentSelection;
    fName.Clear();
    ++fStamp;
}

void VQuerySettings::SetContainerSet(const VString& inName) {
    _ReleaseVariable();
    fKind = kNamedSet;
    fName = inName;
    ++fStamp;
}

void VQuerySettings::SetContainerSelection(const VString& inName) {
    _ReleaseVariable();
    fKind = kNamedSelection;
    fName = inName;
    ++fStamp;
}

void VQuerySettings::SetContainerVariable(VZqPointer* inVariable) {
    fKind = kVariable;
    if (inVariable != fVariable) {
        if (inVariable != nullptr) inVariable->Retain();
        _ReleaseVariable();
        fVariable = inVariable;
    }
    fName.Clear();
    ++fStamp;
}

uint8_t VQuerySettings::GetDestination(VZqPointer** outVariable, VString* outName) const {
    switch (fKind) {
        case kNamedSet:
        case kNamedSelection:
            if (outVariable != nullptr) *outVariable = nullptr;
            if (outName != nullptr) *outName = fName;
            break;
        case kCurrentSelection:
            if (outVariable != nullptr) *outVariable = nullptr;
            if (outName != nullptr) outName->Clear();
            break;
        case kVariable:
            if (outVariable != nullptr) *outVariable = fVariable;
            if (outName != nullptr) outName->Clear();
            break;
        default: break;
    }
    return fKind;
}

// ---- VQueryLines

VQueryLines::~VQueryLines() { Kill(); }

void VQueryLines::_KillLines() {
    for (LineDef& line : fLines) {
        if (line.fValue == nullptr) continue;
        DisposeCV(line.fValue);
        delete line.fValue;
    }
    fLines.clear();
}

void VQueryLines::Kill() {
    DisposeFormula(fFormula);
    _KillLines();
}

void VQueryLines::SetFormula(calcrec** inFormula) {
    if (inFormula == fFormula) return;
    DisposeFormula(fFormula);
    _KillLines();
    fFormula = inFormula;
}

bool VQueryLines::Add(VDBZqTableProxy* inTable, int16_t inField, uint8_t inComparison, uint8_t inConjunction,
                      const champvar& inValue, const std::vector<VString>* inPath) {
    DisposeFormula(fFormula);
    auto* value = new champvar;
    value->kind = typkind_undefined;
    value->flags = 0;
    if (!copycv(&inValue, value)) {
        delete value;
        return false;
    }
    LineDef line;
    line.fTable = inTable;
    line.fField = inField;
    line.fComparison = inComparison;
    line.fConjunction = inConjunction;
    if (inPath != nullptr) line.fPath = *inPath;
    line.fValue = value;
    fLines.push_back(std::move(line));
    return true;
}

bool VQueryLines::GetNth(int32_t inLine, VDBZqTableProxy** outTable, int16_t* outField, uint8_t* outComparison,
                         uint8_t* outConjunction, std::vector<VString>* outPath, VValueSingle** outValue) const {
    if (inLine < 1 || inLine > GetCount()) return false;
    const LineDef& line = fLines[size_t(inLine - 1)];
    if (outTable != nullptr) *outTable = line.fTable;
    if (outField != nullptr) *outField = line.fField;
    if (outComparison != nullptr) *outComparison = line.fComparison;
    if (outConjunction != nullptr) *outConjunction = line.fConjunction;
    if (outPath != nullptr) *outPath = line.fPath;
    if (outValue == nullptr) return true;
    *outValue = nullptr;
    if (line.fValue->kind == typkind_object) {
        // Only a null object can be compared with: it asks for null values.
        if (line.fValue->u.object != nullptr) return false;
        *outValue = new VEmpty;
        return true;
    }
    return CVToVValue(line.fValue, outValue) == 0 && *outValue != nullptr;
}
