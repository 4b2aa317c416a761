#pragma once

class IMainView;

// The main window as the controller's parts reach it: set when the window has been built, cleared when
// it goes. Every part asks for it at the moment it needs it, so none keeps a window that is gone.
class TViewLink
{
public:
    IMainView* View() const { return view_; }
    void Set(IMainView* view) { view_ = view; }

private:
    IMainView* view_ = nullptr;
};
