#pragma once

#include "core/LauncherRun.h"
#include "core/MainView.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class IuAccountRequests;
class TAccountService;
class TServerItem;

// What the main window and the splash role report to the launcher, and the little they ask of it. The
// controller implements it; the windows know only this, so they hold no launcher logic. Called on the
// window's thread.
class IWindowEvents
{
public:
    // The object whose lifetime the window watches: once it is gone, the window reports nothing more.
    virtual QObject* EventsObject() = 0;

    // The main window hands itself over once built (nullptr when it goes), then begins start-up.
    virtual void SetMainView(IMainView* view) = 0;
    virtual IMainView* MainView() const = 0;
    virtual void BeginStartup() = 0;

    // The operator's pages, from the window's address buttons.
    virtual void SetHomePage(const QString& address) = 0;
    virtual void SetPayPage(const QString& address) = 0;
    virtual void SetContactPage(const QString& address) = 0;

    // Asked by the server tree before its selection changes.
    virtual bool AllowTreeChange() const = 0;
    virtual void TreeChangeNode(TreeNodeHandle node) = 0;
    virtual void TreeMouseDown(TreeNodeHandle node) = 0;
    virtual void ServerComboboxChange(TServerItem* chosen) = 0;
    // The resolution combobox's choice changed (item -1: none).
    virtual void ResolutionComboboxChange(int item, const QString& text) = 0;

    // The game folder chosen in the game-folder dialog.
    virtual void SetGameFolder(const QString& folder) = 0;
    // This run's record and game folder, for the dialogs that show or choose them.
    virtual const TLauncherRun& LauncherRun() const = 0;
    // The login-server connection's account requests, for the password dialogs; nullptr without one.
    virtual IuAccountRequests* AccountRequests() = 0;
    // The operator's HTTP account service, for the register dialog.
    virtual TAccountService& AccountService() = 0;
    // The skin package of the launcher's executable; empty without one.
    virtual std::vector<std::uint8_t> SkinPackage() const = 0;

protected:
    ~IWindowEvents() = default;
};

// A window's reference to whom it reports: empty once that object is gone (the windows may outlive it at
// shut-down).
class TWindowEventsRef
{
public:
    TWindowEventsRef(IWindowEvents* events = nullptr)
        : events_(events), object_(events != nullptr ? events->EventsObject() : nullptr)
    {}

    IWindowEvents* get() const { return object_.isNull() ? nullptr : events_; }
    IWindowEvents* operator->() const { return get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    IWindowEvents* events_;
    QPointer<QObject> object_;
};
