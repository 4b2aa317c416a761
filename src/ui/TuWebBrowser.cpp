#include "ui/TuWebBrowser.h"

#include "platform/DebugLog.h"
#include "ui/NameTable.h"
#include "ui/WebView.h"
#include "ui/WebViewModule.h"

#include <QHideEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

namespace {

// Used by Navigate for its own check and handed to the view as its refusal handler, so both are
// logged alike.
void LogRefused(const QUrl& url)
{
    // Only the scheme is logged: addresses can carry session tokens.
    DebugLog("TuWebBrowser refused an address of scheme \"" + url.scheme().toStdString() + "\"");
}

} // namespace

TuWebBrowser::TuWebBrowser(QWidget* parent) : QWidget(parent), SkinControl(this)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    // For the start-up benchmarks, beside "first frame painted": when the first page has loaded.
    if (qEnvironmentVariableIsSet("LAUNCHER_LOG_FIRST_PAINT")) {
        connect(this, &TuWebBrowser::LoadFinished, this, [this](bool ok) {
            if (ok && !firstPageLogged_) {
                firstPageLogged_ = true;
                DebugLog("web page loaded");
            }
        });
    }
}

void TuWebBrowser::Navigate(const QString& address)
{
    // fromUserInput completes a typed address, for example by adding http to a bare host name, so
    // the scheme can be checked only on its result.
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid() || !IsAllowedWebScheme(url)) {
        LogRefused(url);
        return;
    }
    if (IWebView* view = LiveView()) {
        view->Load(url);
    } else {
        // Only the latest address waits: after two calls without a view, just the second is
        // loaded.
        pending_ = url;
    }
}

QUrl TuWebBrowser::Url() const
{
    IWebView* view = LiveView();
    return view != nullptr ? view->Url() : pending_;
}

QString TuWebBrowser::Title() const
{
    IWebView* view = LiveView();
    return view != nullptr ? view->Title() : QString();
}

bool TuWebBrowser::EnsureView()
{
    if (LiveView() != nullptr) {
        return true;
    }
    view_ = CreateWebView(this);
    if (view_ == nullptr) {
        viewUnavailable_ = true;
        update();
        return false;
    }
    viewWidget_ = view_->Widget();
    view_->SetRefusalHandler(LogRefused);
    connect(viewWidget_, SIGNAL(loadFinished(bool)), this, SIGNAL(LoadFinished(bool)));
    viewWidget_->setGeometry(rect());
    viewWidget_->show();
    if (!pending_.isEmpty()) {
        view_->Load(pending_);
        pending_.clear();
    }
    return true;
}

void TuWebBrowser::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (viewUnavailable_) {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("网页无法显示"));
    }
    if (!viewRequested_) {
        // Set before the timer fires, so further paints in between do not request the view again.
        viewRequested_ = true;
        // After this frame has reached the screen, not inside it.
        QTimer::singleShot(0, this, &TuWebBrowser::EnsureView);
    }
}

void TuWebBrowser::ReleaseView()
{
    if (LiveView() == nullptr) {
        return;
    }
    // The page comes back where it was when the window shows again.
    pending_ = view_->Url();
    delete viewWidget_.data();
    view_ = nullptr;
}

void TuWebBrowser::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden by the launcher (a game client playing beside it), not minimised by the player: the view
    // and the engine's processes behind it go, the launcher weighs little while the game runs.
    if (!event->spontaneous()) {
        ReleaseView();
    }
}

void TuWebBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again after a release: the next paint brings the view back.
    if (LiveView() == nullptr && !viewUnavailable_) {
        viewRequested_ = false;
        update();
    }
}

void TuWebBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizes can come before there is a view; EnsureView then gives it the size of that moment.
    // No layout manages the view, so it must be resized by hand.
    if (viewWidget_ != nullptr) {
        viewWidget_->setGeometry(rect());
    }
}

bool TuWebBrowser::SetOwnProperty(std::string_view name, const ComponentValue& propertyValue)
{
    static const SkinPropertyTable<TuWebBrowser> kProperties(
        {
            {"Align", [](TuWebBrowser& self, const ComponentValue& value) { return self.SetAlignProperty(value); }},
        },
        // The platform browser's settings: script error dialogs are never shown here (Silent), the OLE
        // state (ControlData) and the rest have no counterpart.
        {"Silent", "ControlData", "RegisterAsBrowser", "RegisterAsDropTarget", "Offline", "AddressBar", "StatusBar",
         "ToolBar", "MenuBar", "FullScreen", "TheaterMode", "Resizable", "SelectedEngine", "ParentWindow"});
    return kProperties.Set(*this, name, propertyValue);
}
