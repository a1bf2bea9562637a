/*
 * Shows web pages in one browser control that fills the view. The control comes from the installed
 * factory the first time the view is shown or a command needs it, and a failed attempt is retried
 * on the next need. The control's events enable and disable the buttons handed over by
 * SetControls, update the URL box, and write to the status view. Because these targets are held as
 * QPointers, any of them may be missing or destroyed. Navigate rejects addresses that
 * BrowserNavigateTarget turns into an empty URL.
 */
#include "app/form_browser.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include "app/browser_control.h"
#include "app/browser_request_policy.h"
#include "app/form_status.h"
#include "localisation/app_language.h"
#include "localisation/lang_text.h"
#include "localisation/form_capture.h"
#include "localisation/kmlang.h"
#include "localisation/message_ids.h"
#include "platform/rtl/log.h"
#include "widgets/app_host.h"

namespace corvane {
namespace {


// Registers a maker of this view under its object name at static start-up; the constructor touches
// the flag so it counts as used.
const bool registered =
    RegisterCaptureForm("FormBrowser", [] { return std::unique_ptr<QObject>(new TFormBrowser); });

}  // namespace

TFormBrowser::TFormBrowser(QWidget* parent) : QWidget(parent) {
    (void)registered;
    setObjectName(QStringLiteral("FormBrowser"));
    setWindowTitle(QStringLiteral("Browse"));
    setWindowFlag(Qt::Tool);
    resize(640, 420);
    // The zero-margin layout is empty until EnsureControl adds the control's widget to it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lang_ = new TKMLang(this);
    lang_->Loaded();
}

TFormBrowser::~TFormBrowser() {
    // A page still loading is stopped before the control is destroyed along with the view.
    if (control_ && control_->Busy()) control_->Stop();
}

void TFormBrowser::SetControls(const TBrowserControls& controls) {
    back_ = controls.back;
    forward_ = controls.forward;
    stop_ = controls.stop;
    refresh_ = controls.refresh;
    home_ = controls.home;
    url_box_ = controls.url_box;
    status_ = controls.status;
    // Only the buttons are connected here; the URL box and status view are driven from BindEvents.
    // Null buttons are skipped, and UniqueConnection keeps a second call with the same buttons
    // from connecting them twice.
    const std::pair<QAbstractButton*, void (TFormBrowser::*)()> commands[] = {
        {controls.back, &TFormBrowser::GoBack},   {controls.forward, &TFormBrowser::GoForward},
        {controls.stop, &TFormBrowser::Stop},     {controls.refresh, &TFormBrowser::Refresh},
        {controls.home, &TFormBrowser::GoHome}};
    for (const auto& [button, command] : commands)
        if (button != nullptr) connect(button, &QAbstractButton::clicked, this, command, Qt::UniqueConnection);
}

void TFormBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    EnsureControl();
    // Refresh and Home are usable once the view shows. Back and Forward wait for
    // OnCommandStateChange, and Stop waits for a navigation or download.
    Enable(refresh_, true);
    Enable(home_, true);
}

IBrowserControl* TFormBrowser::EnsureControl() {
    if (!control_) {
        control_ = CreateBrowserControl(this);
        // The factory may give nothing. The warning then repeats and null comes back on each later
        // call, because control_ stays empty and each call tries again.
        if (!control_) {
            LogWarning("browser: no browser control is installed");
            return nullptr;
        }
        layout()->addWidget(control_->Widget());
        control_->Widget()->show();
        // Events are bound once, right after the control is made.
        BindEvents(*control_);
    }
    return control_.get();
}

void TFormBrowser::Enable(QAbstractButton* button, bool enabled) {
    if (button != nullptr) button->setEnabled(enabled);
}

void TFormBrowser::SetStatus(const QString& text) {
    if (status_) status_->ShowBrowserStatus(text);
}

void TFormBrowser::BindEvents(IBrowserControl& control) {
    // A new navigation drops the standing line, so an earlier file notice does not come back when
    // the mouse leaves a link.
    control.OnBeforeNavigate = [this](const QString& url) {
        standing_.clear();
        Enable(stop_, true);
        if (url_box_) url_box_->setEditText(url);
        SetStatus(LangText(msg::BrowserOpening));
    };
    control.OnCommandStateChange = [this](int command, bool enable) {
        if (command == IBrowserControl::kCommandForward) Enable(forward_, enable);
        if (command == IBrowserControl::kCommandBack) Enable(back_, enable);
    };
    control.OnDownloadBegin = [this] { Enable(stop_, true); };
    control.OnDownloadComplete = [this] { Enable(stop_, false); };
    control.OnFrameBeforeNavigate = [this](const QString&) {
        Enable(stop_, true);
        SetStatus(LangText(msg::BrowserFrameOpening));
    };
    control.OnFrameNavigateComplete = [this](const QString&) { SetStatus(LangText(msg::BrowserFrameDone)); };
    control.OnNavigateComplete = [this](const QString& url) {
        SetStatus(QStringLiteral("Done."));
        if (!url_box_) return;
        const QString upper = url.toUpper();
        // The check ignores case, so an address already listed in other capitals is not added
        // again.
        for (int i = 0; i < url_box_->count(); ++i)
            if (url_box_->itemText(i).toUpper() == upper) return;
        // Inserting into an empty box would also change its edit text.
        const QString typed = url_box_->currentText();
        url_box_->insertItem(0, url);
        url_box_->setEditText(typed);
    };
    // A link's address shows while the mouse is over it; leaving it brings back a standing line.
    control.OnStatusTextChange = [this](const QString& text) { SetStatus(text.isEmpty() ? standing_ : text); };
    control.OnProgressChange = [](int, int) {};
    control.OnFileNotShown = [this, &control](const QString& url) {
        const QUrl file(url);
        standing_ = LangText(msg::BrowserFileNotShown) + (file.isLocalFile() ? file.toLocalFile() : url);
        // It answers the user's own choice: a failed run's reason gives way to it.
        if (status_) status_->ShowBrowserAnswer(standing_);
        // The view stays on its page: the URL box names that page again, not the file.
        if (url_box_) url_box_->setEditText(control.LocationURL());
    };
}

bool TFormBrowser::Navigate(const std::string& url) {
    const QUrl target = BrowserNavigateTarget(QString::fromStdString(url));
    // An empty target means the text was neither an http or https address nor a local path;
    // nothing is loaded.
    if (target.isEmpty()) {
        LogWarning("browser: not a web address or a local path: " + url);
        return false;
    }
    IBrowserControl* control = EnsureControl();
    if (control == nullptr) return false;
    // A busy control is stopped before the new address is handed over.
    if (control->Busy()) control->Stop();
    control->Navigate(target.toString());
    return true;
}

// Each command makes the control first if needed, so the buttons work even before the view has
// been shown.
void TFormBrowser::GoBack() {
    if (IBrowserControl* control = EnsureControl()) control->GoBack();
}
void TFormBrowser::GoForward() {
    if (IBrowserControl* control = EnsureControl()) control->GoForward();
}
void TFormBrowser::Stop() {
    if (IBrowserControl* control = EnsureControl()) control->Stop();
}
void TFormBrowser::Refresh() {
    if (IBrowserControl* control = EnsureControl()) control->Refresh();
}
void TFormBrowser::GoHome() { AppHostInstance().ShowBrowserView(""); }

}  // namespace corvane
