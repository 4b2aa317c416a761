#pragma once

#include "ui/SkinControl.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class IWebView;

// The skin's web page control. It holds its place in the window from the start; the web engine view
// inside it is created once the control has been painted for the first time, so the engine never holds
// back the launcher's first frame. An address given before that is loaded as soon as the view exists.
// While the control is hidden (the window hidden while a game client plays) the view is released, and
// with it the engine's processes; it comes back, on the same address, once the control is shown again.
class TuWebBrowser : public QWidget, public SkinControl
{
    Q_OBJECT

public:
    explicit TuWebBrowser(QWidget* parent = nullptr);

    const char* SkinClassName() const override { return "TuWebBrowser"; }

    // Loads an address; addresses of other schemes than http, https, file and about are refused (and
    // logged).
    void Navigate(const QString& address);

    // The address shown or, before the view exists, the one waiting for it.
    QUrl Url() const;
    QString Title() const;
    // The view exists (it is created after the first paint, or by this call).
    bool EnsureView();
    bool HasView() const { return LiveView() != nullptr; }

signals:
    // A page finished loading (ok false: it failed).
    void LoadFinished(bool ok);

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReleaseView();

    // The view while its widget lives (it is a child of this control and goes with it).
    IWebView* LiveView() const { return viewWidget_ != nullptr ? view_ : nullptr; }

    IWebView* view_ = nullptr;
    QPointer<QWidget> viewWidget_;
    bool viewRequested_ = false;
    // The web view module could not be loaded: the control says so instead of staying blank.
    bool viewUnavailable_ = false;
    bool firstPageLogged_ = false;
    QUrl pending_;
};
