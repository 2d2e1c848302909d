// What the shell asks of the form runtime, which is not built yet: the data-entry form record
// `saisierec` that a window shows, the data-entry loop and the forms' idle period, and the legacy
// dialog palettes. Until the forms exist nothing takes an event: the data-entry loop and the
// palettes answer that they did not handle it.
#pragma once

#include "nuxo/VString.h"

class VZqEvent;

class saisierec {
public:
    virtual ~saisierec() = default;

    // The input form that a list form opened for a record inside itself, or null.
    saisierec* GetInputForm() const { return fInputForm; }
    void SetInputForm(saisierec* inForm) { fInputForm = inForm; }
    // Whether the window of the form answers the menus (set for form windows).
    bool IsMenuHandler() const { return fMenuHandler; }
    void SetMenuHandler(bool inHandler) { fMenuHandler = inHandler; }
    // Whether the form is an internal dialog's.
    bool IsDialZq() const { return fDialZq; }
    void SetDialZq(bool inDialZq) { fDialZq = inDialZq; }
    // The form's name as the catalogue decorates it.
    const nuxo::VString& GetDecoratedFormName() const { return fFormName; }
    void SetDecoratedFormName(const nuxo::VString& inName) { fFormName = inName; }

    // The idle step of the form, and its closing when it asked to close (true when closed).
    virtual void Idle() {}
    virtual bool AutoKillIfNecessary() { return false; }

private:
    saisierec* fInputForm = nullptr;
    nuxo::VString fFormName;
    bool fMenuHandler = false;
    bool fDialZq = false;
};

// Gives an event to the data-entry loop of a form (null: of the process); true when handled.
bool drivesaisie(saisierec* inForm, VZqEvent* inEvent);
// The shortest idle period, in ticks, that the forms of the calling process want.
double GetIdlingPeriodForAllFormsInCurrentProcess();
// Closes the modeless dialogs that close automatically.
void CloseAutoCloseModelessDialogs(bool inAll);
// Gives an event to the legacy dialog palettes; true when one took it.
bool EventDialZqPalette(VZqEvent* inEvent);
