// Error contexts: every task owns a stack of contexts (VErrorTaskContext); a pushed error lands in
// the top one. A scoped StErrorContextInstaller opens a context that keeps or drops its errors
// and may be silent (no debug-manager report; silent errors are logged when they reach a context
// that is not). A context's filter codes silence the push and drop the top context's errors.
// Contexts are touched only by their own task: nothing here locks.
#pragma once

#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

namespace nuxo {

class VJSONValue;
class VValueBag;

class VErrorContext : public VObject, public IRefCountable {
public:
    VErrorContext() = default;
    // Keeps errors, not silent, no filter; the same errors and a clone of the parameters.
    VErrorContext(const VErrorContext& other);
    VErrorContext& operator=(const VErrorContext&) = delete;
    ~VErrorContext() override;

    // Merges the context's parameters into the error and keeps it; false for null.
    bool PushError(VErrorBase* error);
    // Takes the other's errors and failed-for-memory flag, without filters or reports.
    void PushErrors(const VErrorContext& other);
    // Drops the errors and the failed-for-memory flag; the rest stays.
    void Flush();

    bool IsEmpty() const { return fErrors.empty(); }
    VIndex GetCount() const { return VIndex(fErrors.size()); }
    const std::vector<VRefPtr<VErrorBase>>& GetErrors() const { return fErrors; }
    VErrorBase* GetFirst() const { return fErrors.empty() ? nullptr : fErrors.front().Get(); }
    VErrorBase* GetLast() const { return fErrors.empty() ? nullptr : fErrors.back().Get(); }
    VError GetLastError() const { return fErrors.empty() ? VE_OK : fErrors.back()->GetError(); }
    VErrorBase* Find(VError code) const;
    // The codes end with a 0.
    bool FindAny(VError code1, ...) const;

    void AddErrorToFilter(VError code) { fFilter.push_back(code); }
    bool IsErrorFiltered(VError code) const;
    bool HasFilter() const { return !fFilter.empty(); }

    // Owned by the context; null when not asked to create.
    VValueBag* GetParametersForPushedErrors(bool inCreate);

    bool FailedForMemory() const { return fFailedForMemory; }
    bool IsSilent() const { return fSilent; }
    void SetSilent(bool inSilent) { fSilent = inSilent; }
    bool IsKeepingErrors() const { return fKeepingErrors; }
    void SetKeepingErrors(bool inKeep) { fKeepingErrors = inKeep; }
    void _ResetForReuse(bool inKeep, bool inSilent);

    VError SaveToBag(VValueBag& ioBag) const;
    VError LoadFromBag(const VValueBag& bag);
    // Undefined for an empty context, else an array of {message, componentSignature, errCode}.
    void SaveToJSONArray(VJSONValue& outValue) const;
    void SendErrorsToLogger() const;
    bool DebugDisplay() const { return !fErrors.empty(); }

private:
    std::vector<VRefPtr<VErrorBase>> fErrors;
    std::vector<VError> fFilter;
    VValueBag* fParameters = nullptr;  // owned
    bool fFailedForMemory = false;
    bool fSilent = false;
    bool fKeepingErrors = true;
};

class VErrorTaskContext : public VObject, public IRefCountable {
public:
    VErrorTaskContext();
    ~VErrorTaskContext() override;
    VErrorTaskContext(const VErrorTaskContext&) = delete;
    VErrorTaskContext& operator=(const VErrorTaskContext&) = delete;

    // The push walk: outSilent tells whether a silent context or a filter took the error.
    bool PushError(VErrorBase* error, bool* outSilent);
    void PushErrorsFromContext(const VErrorContext* context);
    void PushErrorsFromBag(const VValueBag& bag);

    // The stack holds one reference and the caller another; null when memory runs out.
    VErrorContext* PushNewContext(bool inKeepErrors, bool inSilent);
    void PopContext();
    // Takes over the caller's reference.
    void RecycleContext(VErrorContext* context);
    void MergeAndFlushLastContext(bool inLogErrors);
    void Flush();

    bool IsEmpty() const { return fStack.empty(); }
    VIndex GetDepth() const { return VIndex(fStack.size()); }
    VErrorContext* GetTop() const { return fStack.empty() ? nullptr : fStack.back().Get(); }
    VErrorContext* GetSpare() const { return fSpare; }
    VErrorBase* GetLast() const;
    VErrorBase* GetFirst() const;
    VError GetLastError() const;
    VErrorBase* Find(VError code) const;
    bool FailedForMemory() const;
    bool IsErrorFiltered(VError code) const;
    void GetErrors(VErrorContext& into) const;

    // Adds an "__ERROR" element per error of the current task's stack.
    static void BuildErrorStack(VValueBag& ioBag);

private:
    VErrorContext* fSpare = nullptr;  // owned; null while lent out
    std::vector<VRefPtr<VErrorContext>> fStack;
};

class StErrorContextInstaller {
public:
    // (true, false) keep and report; (true, true) keep, log on close; (false, false) drop;
    // (false, true) drop silently: the usual way to try what may fail.
    explicit StErrorContextInstaller(bool inKeepErrors = true, bool inSilent = false) { _Init(inKeepErrors, inSilent); }
    // Keeps and reports, filtering the codes up to the first 0 (code1 always).
    StErrorContextInstaller(VError code1, VError code2, ...);
    ~StErrorContextInstaller();
    StErrorContextInstaller(const StErrorContextInstaller&) = delete;
    StErrorContextInstaller& operator=(const StErrorContextInstaller&) = delete;

    // The context opened here, which sees the errors raised in the scope; null when none opened.
    VErrorContext* GetContext() const { return fContext; }
    VError GetLastError() const { return fContext == nullptr ? VE_OK : fContext->GetLastError(); }

private:
    void _Init(bool inKeepErrors, bool inSilent);

    VErrorTaskContext* fTaskContext = nullptr;
    VErrorContext* fContext = nullptr;  // one reference
    bool fSilent = false;
};

}  // namespace nuxo
