/*
 * Puts a Qt WebEngine view behind the program's browser-control callbacks. Its off-the-record
 * profile carries a request filter that blocks what BrowserMayLoad refuses, cancels every download
 * and reports it, and the page's load, URL and hover signals are passed on to the On... callbacks.
 * The constructor builds the profile, then the view, then the page on both. The destructor deletes
 * them in reverse, view before profile. UseWebEngineBrowser installs a factory for this control.
 */
#include "app/webengine_browser.h"

#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "app/browser_request_policy.h"
#include "platform/rtl/log.h"

namespace corvane {

// Sorts each request into a BrowserLoad kind, then asks the policy about its URL.
class TBrowserRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        // Images, scripts, stylesheets and every other resource type stay Other.
        BrowserLoad kind = BrowserLoad::Other;
        switch (info.resourceType()) {
            case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
            case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
                kind = BrowserLoad::Page;
                break;
            case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
            case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
                kind = BrowserLoad::Frame;
                break;
            case QWebEngineUrlRequestInfo::ResourceTypeXhr:  // XMLHttpRequest and fetch
                kind = BrowserLoad::ScriptRead;
                break;
            default:
                break;
        }
        // A refused request is logged with its URL and blocked, so the page sees it fail.
        if (!BrowserMayLoad(info.requestUrl(), kind)) {
            LogWarning("browser: refused " + info.requestUrl().toString().toStdString());
            info.block(true);
        }
    }
};

// Reports every navigation to the owner's callbacks: main-frame ones to OnBeforeNavigate, the rest
// to OnFrameBeforeNavigate.
class TBrowserPage : public QWebEnginePage {
public:
    TBrowserPage(QWebEngineProfile* profile, TWebEngineBrowser& owner, QObject* parent)
        : QWebEnginePage(profile, parent), owner_(owner) {}

protected:
    // Always accepts; what may load is decided by the request filter, not here.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame) {
            if (owner_.OnBeforeNavigate) owner_.OnBeforeNavigate(url.toString());
        } else if (owner_.OnFrameBeforeNavigate) {
            owner_.OnFrameBeforeNavigate(url.toString());
        }
        return true;
    }
    // A page that asks for a window of its own gets this one.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    // The page is a child of the view, which the owner deletes in its destructor, so the page
    // never outlives this reference.
    TWebEngineBrowser& owner_;
};

// filter_ is a member, so it is destroyed only after the destructor body has deleted the profile
// that uses it.
TWebEngineBrowser::TWebEngineBrowser(QWidget* parent)
    : filter_(std::make_unique<TBrowserRequestFilter>()) {
    // Off the record: nothing a captured page sets is kept on disk.
    profile_ = new QWebEngineProfile(this);
    profile_->setUrlRequestInterceptor(filter_.get());
    // Turned off, a captured page loses even its own images; scripts' reads are refused by the filter.
    profile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Local pages may still read local files, but not remote URLs.
    profile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // No download ever starts: it is cancelled at once, and the URL goes to OnFileNotShown.
    connect(profile_, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
        LogWarning("browser: a page asked to download " + download->url().toString().toStdString());
        download->cancel();
        if (OnFileNotShown) OnFileNotShown(download->url().toString());
    });

    // The view belongs to the caller's widget, not to this object, which is why the destructor
    // deletes it explicitly.
    view_ = new QWebEngineView(parent);
    view_->setObjectName(QStringLiteral("wbBrowser"));
    page_ = new TBrowserPage(profile_, *this, view_);
    view_->setPage(page_);

    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        busy_ = true;
        if (OnDownloadBegin) OnDownloadBegin();
    });
    // loadProgress runs from 0 to 100, so 100 is passed as the maximum.
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (OnProgressChange) OnProgressChange(progress, 100);
    });
    // Order on finish: busy_ is cleared, the download is reported done, Back/Forward states are
    // sent, then the final URL.
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        busy_ = false;
        if (OnDownloadComplete) OnDownloadComplete();
        CommandStates();
        if (OnNavigateComplete) OnNavigateComplete(LocationURL());
    });
    connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl&) { CommandStates(); });
    connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        if (OnStatusTextChange) OnStatusTextChange(url);
    });
}

// When view_ is already null, the view and its child page went with their parent widget.
TWebEngineBrowser::~TWebEngineBrowser() {
    // The page goes before its profile.
    if (view_) {
        // A load still running is stopped before its view is deleted.
        if (busy_) view_->stop();
        delete view_.data();
    }
    delete profile_;
}

QWidget* TWebEngineBrowser::Widget() { return view_.data(); }

void TWebEngineBrowser::Navigate(const QString& url) { view_->setUrl(QUrl(url)); }
void TWebEngineBrowser::GoBack() { view_->back(); }
void TWebEngineBrowser::GoForward() { view_->forward(); }
void TWebEngineBrowser::Stop() { view_->stop(); }
void TWebEngineBrowser::Refresh() { view_->reload(); }
QString TWebEngineBrowser::LocationURL() const { return page_->url().toString(); }

// Sends Forward, then Back, from the page's history; it runs after each load and each URL change.
void TWebEngineBrowser::CommandStates() {
    if (!OnCommandStateChange) return;
    OnCommandStateChange(kCommandForward, page_->history()->canGoForward());
    OnCommandStateChange(kCommandBack, page_->history()->canGoBack());
}

// Makes the program's browser control a TWebEngineBrowser on the given parent.
void UseWebEngineBrowser() {
    SetBrowserControlFactory([](QWidget* parent) { return std::make_unique<TWebEngineBrowser>(parent); });
}

}  // namespace corvane
