// The main window's commands on tasks, boxes, views, options and the Edit menu.

#include "app/main_commands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "app/about_page.h"
#include "app/form_status.h"
#include "app/form_corvane.h"
#include "app/main_menus.h"
#include "app/run_hooks.h"
#include "app/view_manager.h"
#include "engine/model/settings.h"
#include "tasks/options_dialog.h"
#include "tasks/profile_editor.h"
#include "tasks/select_skin_dialog.h"
#include "tasks/task_tree_window.h"
#include "platform/launch/launcher.h"
#include "platform/rtl/paths.h"
#include "transfer/global_offline.h"
#include "widgets/message_box.h"
#include "widgets/mru_file_list.h"
#include "widgets/outside_pages.h"
#include "widgets/transparent_button.h"
#include "widgets/tray_icon.h"

namespace corvane {
namespace {

// Converts through UTF-8, which is what QString::toStdString produces, so the helpers below get
// the boxes' and clipboard's text as UTF-8.
std::string Std(const QString& text) { return text.toStdString(); }

// Finds the text field the Edit menu acts on: the focused QLineEdit itself, or the line edit
// inside a focused editable combo box such as the URL box. Anything else yields null, so the Edit
// commands then do nothing and mnuEditClick leaves its target at its defaults.
QLineEdit* FocusedEdit() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) return edit;
    // A combo box that is not editable has no line edit to cut from or paste into.
    if (auto* box = qobject_cast<QComboBox*>(focus); box && box->isEditable()) return box->lineEdit();
    return nullptr;
}

// The address opens in the browser view only when outside_pages reports it available; otherwise
// the call does nothing further, and a browse-bar button pressed just before stays down.
void ShowOutside(TFormCorvane& form, std::string_view address) {
    if (outside_pages::Available(address)) form.Views().ShowBrowserView(std::string(address));
}

}  // namespace

// Builds the table from handler names to callables that Bind matches against each action's
// kHandlerProperty. The object is parented to the form, so it is deleted with it. A name
// registered twice keeps the later callable.
TMainCommands::TMainCommands(TFormCorvane& form, TMainMenus& menus) : QObject(&form), form_(form), menus_(menus) {
    auto on = [this](const char* name, std::function<void(QObject*)> run) { handlers_[QString::fromLatin1(name)] = std::move(run); };
    // Wraps a member function that takes no arguments, so the sender the action passes is dropped.
    auto plain = [this, &on](const char* name, void (TMainCommands::*handler)()) {
        on(name, [this, handler](QObject*) { (this->*handler)(); });
    };
    plain("btnGoClick", &TMainCommands::btnGoClick);
    plain("pmiMapClick", &TMainCommands::pmiMapClick);
    plain("pmiNewTaskClick", &TMainCommands::pmiNewTaskClick);
    plain("miNewCorvaneClick", &TMainCommands::miNewCorvaneClick);
    plain("pmiNewIntranetSiteClick", &TMainCommands::pmiNewIntranetSiteClick);
    plain("miPasteAndZipClick", &TMainCommands::miPasteAndZipClick);
    plain("pmiAddToCurrentZipClick", &TMainCommands::pmiAddToCurrentZipClick);
    plain("miViewStatusBarClick", &TMainCommands::miViewStatusBarClick);
    plain("ProfilesEditor1Click", &TMainCommands::ProfilesEditor1Click);
    plain("miPreferencesClick", &TMainCommands::miPreferencesClick);
    plain("miSelectSkinClick", &TMainCommands::miSelectSkinClick);
    plain("miAboutClick", &TMainCommands::miAboutClick);
    plain("miOnlineHelpClick", &TMainCommands::miOnlineHelpClick);
    // These commands hand the address to LaunchItem, outside the application, instead of the
    // browser view, and only when it is available.
    auto shell = [&on](const char* name, std::string_view address) {
        on(name, [address](QObject*) {
            if (outside_pages::Available(address)) LaunchItem(std::string(address));
        });
    };
    shell("miNewsClick", outside_pages::kNews);
    shell("miTourClick", outside_pages::kTour);
    shell("miHomePageClick", outside_pages::kHomePage);
    plain("miUndoClick", &TMainCommands::miUndoClick);
    plain("miCutClick", &TMainCommands::miCutClick);
    plain("miCopyClick", &TMainCommands::miCopyClick);
    plain("miPasteClick", &TMainCommands::miPasteClick);
    plain("miCorvanesForClick", &TMainCommands::miCorvanesForClick);
    plain("miOpenClick", &TMainCommands::miOpenClick);
    plain("miCloseClick", &TMainCommands::miCloseClick);
    plain("miNewFileZipClick", &TMainCommands::miNewFileZipClick);
    plain("miZipAddClick", &TMainCommands::miZipAddClick);
    plain("miZipDeleteClick", &TMainCommands::miZipDeleteClick);
    plain("miZipUnzipClick", &TMainCommands::miZipUnzipClick);
    plain("miZipRenameClick", &TMainCommands::miZipRenameClick);
    plain("miExitClick", &TMainCommands::miExitClick);
    plain("pmiRestoreClick", &TMainCommands::pmiRestoreClick);
    // The one handler that receives the triggering action as its sender.
    on("miBrowseClick", [this](QObject* sender) { miBrowseClick(sender); });
}

TMainCommands::~TMainCommands() = default;

// An unknown name gives an empty function, which Bind treats as "no handler" and skips.
std::function<void(QObject*)> TMainCommands::Handler(const QString& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : it->second;
}

// Must run after the form has made its actions, menus and buttons. Each call adds new connections,
// so a second call would make every command run twice per click.
void TMainCommands::Bind() {
    for (QAction* action : form_.findChildren<QAction*>()) {
        const QString name = action->property(kHandlerProperty).toString();
        // Actions without the property are left unconnected here.
        if (name.isEmpty()) continue;
        if (auto run = Handler(name))
            connect(action, &QAction::triggered, this, [run, action] { run(action); });
    }
    // Each menu refreshes its items' enabled and checked states just before it appears.
    connect(form_.miFile, &QMenu::aboutToShow, this, &TMainCommands::MenuEnableClick);
    connect(form_.miZip, &QMenu::aboutToShow, this, &TMainCommands::MenuEnableClick);
    connect(form_.miHelp, &QMenu::aboutToShow, this, &TMainCommands::MenuEnableClick);
    connect(form_.popMain, &QMenu::aboutToShow, this, &TMainCommands::popMainPopup);
    connect(menus_.popZip, &QMenu::aboutToShow, this, &TMainCommands::MenuEnableClick);
    connect(form_.mnuEdit, &QMenu::aboutToShow, this, &TMainCommands::mnuEditClick);
    connect(form_.mnuView, &QMenu::aboutToShow, this, &TMainCommands::mnuViewClick);
    connect(form_.miTask, &QMenu::aboutToShow, this, &TMainCommands::miTaskClick);
    connect(menus_.popNew, &QMenu::aboutToShow, this, &TMainCommands::popNewPopup);
    form_.mruFiles->OnMRUItemClick = [this](TMRUFileList&, const QString& file) { mruFilesMRUItemClick(file); };

    // Connects a button's click to a member command; the same commands are reached from menu items
    // through the handler table.
    auto click = [this](TTransparentButton* button, void (TMainCommands::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, handler);
    };
    click(form_.btnGO, &TMainCommands::btnGoClick);
    click(form_.btnCorvaneMode, &TMainCommands::btnCorvaneModeClick);
    click(form_.btnIntranetMode, &TMainCommands::btnIntranetModeClick);
    click(form_.btnAddToSelectedZip, &TMainCommands::pmiAddToCurrentZipClick);
    click(form_.btnOpen, &TMainCommands::miOpenClick);
    click(form_.btnHelp, &TMainCommands::miOnlineHelpClick);
    click(form_.btnBrowser, &TMainCommands::btnBrowserClick);
    click(form_.btnBrowseHome, &TMainCommands::BrowseHome);
    click(form_.btnBrowseDailyNews, &TMainCommands::btnBrowseDailyNewsClick);
    click(form_.btnBrowseWebLinks, &TMainCommands::btnBrowseWebLinksClick);
    click(form_.btnBranding, &TMainCommands::btnBrandingClick);
    // Back, Forward, Stop, Refresh and Home belong to the browser view, which connects them once it exists.
    // The menus drop through the buttons themselves: the press waits for the menu to close and ends
    // there, so the release the menu took never leaves the button held for the next press.
    form_.btnNewZip->SetDropDownMenu(menus_.popNew);
    form_.btnGO->SetPopUpMenu(menus_.popGO);  // GO's other commands sit on its right button
    form_.btnDownloads->SetDropDownMenu(menus_.popDownloads);
    // The press comes before the menu drops: the folder's archives are listed anew each time.
    connect(form_.btnDownloads, &TTransparentButton::MouseDown, this,
            [this](Qt::MouseButton, QPoint) { BuildDownloadsMenu(*menus_.popDownloads, nullptr); });
    connect(form_.cbWorkOffline, &QCheckBox::clicked, this, &TMainCommands::cbWorkOfflineClick);
    // Lets eventFilter see the Enter key in the URL box and mouse presses on both boxes.
    form_.cmbURL->installEventFilter(this);
    form_.cmbProfile->installEventFilter(this);
    // Buttons whose outside pages are not available are hidden rather than left to do nothing.
    form_.btnBrowseDailyNews->setVisible(outside_pages::Available(outside_pages::kDailyNews));
    form_.btnBrowseWebLinks->setVisible(outside_pages::Available(outside_pages::kWebLinks));
    form_.btnHelp->setVisible(outside_pages::Available(outside_pages::kOnlineHelp));
}

// ---- New tasks

void TMainCommands::RunNewTask(TNewTaskCommand command) {
    // Gathers what a new task is made from: both boxes' text and whether the intranet mode button
    // is down. Only the PasteURL command reads the clipboard. NewTaskArgsFor turns these into the
    // URL, profile, mode and map-only flag that the run hooks receive.
    TNewTaskSource source;
    source.URLText = Std(form_.cmbURL->currentText());
    source.ProfileText = Std(form_.cmbProfile->currentText());
    source.IntranetModeDown = form_.btnIntranetMode->Down();
    if (command == TNewTaskCommand::PasteURL) source.PastedURL = PastedURL(Std(QApplication::clipboard()->text()));
    const TNewTaskArgs args = NewTaskArgsFor(command, source);
    form_.Hooks().NewTask(args.URL, args.Profile, args.IntranetMode, args.MapOnly);
}

// If the clipboard holds no URL that PastedURL accepts, nothing happens and the URL box is left as
// it was. Otherwise the URL is first put into the box, so it is also in the source text RunNewTask
// reads.
void TMainCommands::miPasteAndZipClick() {
    const std::string url = PastedURL(Std(QApplication::clipboard()->text()));
    if (url.empty()) return;
    form_.cmbURL->setEditText(QString::fromStdString(url));
    RunNewTask(TNewTaskCommand::PasteURL);
}

// The two mode buttons act as a pair, with one down and the other up. Without an App only the
// buttons change.
void TMainCommands::btnCorvaneModeClick() {
    form_.btnCorvaneMode->SetDown(true);
    form_.btnIntranetMode->SetDown(false);
    if (App) App->SetSaveMode(kZipSaveMode);
}

void TMainCommands::btnIntranetModeClick() {
    form_.btnIntranetMode->SetDown(true);
    form_.btnCorvaneMode->SetDown(false);
    if (App) App->SetSaveMode(kIntranetSaveMode);
}

// The mark is set to the opposite of the button's state, and then the button follows the mark, so
// both end equal; for example, a button that is up ends down and checked. This works the same from
// the button and from the menu item.
void TMainCommands::pmiAddToCurrentZipClick() {
    menus_.pmiAddToCurrentZip->setChecked(!form_.btnAddToSelectedZip->Down());
    form_.btnAddToSelectedZip->SetDown(menus_.pmiAddToCurrentZip->isChecked());
}

// Copies the button's enabled state and down state onto the menu item, since the button can change
// while the menu is closed.
void TMainCommands::popMainPopup() {
    menus_.pmiAddToCurrentZip->setEnabled(form_.btnAddToSelectedZip->isEnabled());
    menus_.pmiAddToCurrentZip->setChecked(form_.btnAddToSelectedZip->Down());
}

// ---- Boxes

bool TMainCommands::eventFilter(QObject* watched, QEvent* event) {
    // Never consumes an event: the base result is returned, so the boxes still get every key and
    // press after the handling here.
    if (event->type() == QEvent::KeyPress && watched == form_.cmbURL)
        cmbURLKeyDown(static_cast<QKeyEvent*>(event)->key());
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == form_.cmbURL) cmbURLDropDown();
        if (watched == form_.cmbProfile) cmbProfileDropDown();
    }
    return QObject::eventFilter(watched, event);
}

// clear() also wipes an editable combo's text, so the typed text is kept and written back after
// the list is refilled from the URL history.
void TMainCommands::cmbURLDropDown() {
    const QString text = form_.cmbURL->currentText();
    form_.cmbURL->clear();
    form_.cmbURL->addItems(form_.mruURLs->Items());
    form_.cmbURL->setEditText(text);
}

void TMainCommands::cmbURLKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) btnBrowserClick();
}

// The list is rebuilt from the profiles folder on every press. The previous text is selected again
// if it is still listed; otherwise the first item is selected.
void TMainCommands::cmbProfileDropDown() {
    if (!App) return;
    const QString text = form_.cmbProfile->currentText();
    form_.cmbProfile->clear();
    for (const std::string& item : ProfileBoxItems(App->ProfilesDir)) form_.cmbProfile->addItem(QString::fromStdString(item));
    const int at = form_.cmbProfile->findText(text);
    form_.cmbProfile->setCurrentIndex(at < 0 ? 0 : at);
}

void TMainCommands::cbWorkOfflineClick() { SetGlobalOffline(form_.cbWorkOffline->isChecked()); }

// ---- Browser and browse bar

void TMainCommands::btnBrowserClick() {
    const std::string target = URLBoxTarget(Std(form_.cmbURL->currentText()));
    if (!target.empty()) form_.Views().ShowBrowserView(target);
}

// The four browse-bar buttons act as a radio group: each of their commands clears all four and
// then presses its own.
void TMainCommands::ClearBrowseBar() {
    for (TTransparentButton* button :
         {form_.btnBrowseHome, form_.btnBrowseDailyNews, form_.btnBrowseWebLinks, form_.btnBranding})
        button->SetDown(false);
}

void TMainCommands::BrowseHome() {
    ClearBrowseBar();
    form_.btnBrowseHome->SetDown(true);
    form_.Views().ShowBrowserView({});
}

void TMainCommands::btnBrowseDailyNewsClick() {
    ClearBrowseBar();
    form_.btnBrowseDailyNews->SetDown(true);
    ShowOutside(form_, outside_pages::kDailyNews);
}

void TMainCommands::btnBrowseWebLinksClick() {
    ClearBrowseBar();
    form_.btnBrowseWebLinks->SetDown(true);
    ShowOutside(form_, outside_pages::kWebLinks);
}

void TMainCommands::btnBrandingClick() {
    ClearBrowseBar();
    form_.btnBranding->SetDown(true);
    // The branding address comes from the resources folder; an empty result leaves the browser
    // view as it was, with the branding button down.
    const std::string url = BrandingURL(ResourcesDir());
    if (!url.empty()) form_.Views().ShowBrowserView(url);
}

void TMainCommands::miOnlineHelpClick() { ShowOutside(form_, outside_pages::kOnlineHelp); }

// ---- Views and options

void TMainCommands::mnuViewClick() {
    // The status view may not exist yet, and then the item is shown unchecked.
    menus_.miViewStatusBar->setChecked(form_.Views().FormStatus && form_.Views().FormStatus->isVisible());
    // The downloads folder's entries are rebuilt into the View menu each time it opens, at the
    // downloads folder item.
    BuildDownloadsMenu(*form_.mnuView, menus_.miDownloadsFolder);
}

void TMainCommands::miViewStatusBarClick() {
    // The item flipped its own mark when triggered.
    if (menus_.miViewStatusBar->isChecked())
        form_.Views().ShowStatusView();
    else
        form_.Views().FloatStatusView();
}

// The editor is modal, and its result is not used here.
void TMainCommands::ProfilesEditor1Click() {
    TdlgEditProfile dialog(&form_);
    dialog.exec();
}

// Only an accepted dialog with an App present reapplies the URL history's size, saves the history
// and refreshes the mode hints.
void TMainCommands::miPreferencesClick() {
    TdlgOptions dialog(&form_);
    if (dialog.exec() != QDialog::Accepted || !App) return;
    form_.mruURLs->SetMaximum(App->MaxURLHistory);
    form_.mruURLs->SaveToRegistry();
    form_.UpdateModeHints();
}

// The skin in use is kept first. An accepted dialog keeps whatever skin is then set; on any other
// close the kept skin is set and applied again, so a skin set while the dialog was open is put
// back.
void TMainCommands::miSelectSkinClick() {
    if (!App) return;
    const std::string kept = App->Skin;
    TdlgSelectSkin dialog(&form_);
    if (dialog.exec() == QDialog::Accepted) return;
    App->SetSkin(kept);
    form_.ApplySkin();
}

// The Task menu is filled from the scheduler window and its actions are updated; without that
// window the menu is left as it was.
void TMainCommands::miTaskClick() {
    TFormScheduler* tasks = form_.Views().FormScheduler;
    if (!tasks) return;
    FillTaskMenu(*form_.miTask, *tasks);
    tasks->UpdateActions();
}

// Writing the about page can throw; the error then appears in a message box instead of leaving the
// menu handler.
void TMainCommands::miAboutClick() {
    try {
        form_.Views().ShowBrowserView(WriteAboutPage());
    } catch (const std::exception& error) {
        ShowError(&form_, QString::fromStdString(error.what()));
    }
}

// ---- Edit menu

void TMainCommands::mnuEditClick() {
    // With no text field focused, the target keeps its defaults. EditMenuStateFor decides each
    // item from the target and from whether the clipboard holds any text.
    TEditTarget target;
    if (QLineEdit* edit = FocusedEdit()) {
        target.Editable = true;
        target.ReadOnly = edit->isReadOnly();
        target.HasSelection = edit->hasSelectedText();
        target.CanUndo = edit->isUndoAvailable();
    }
    const TEditMenuState state = EditMenuStateFor(target, !QApplication::clipboard()->text().isEmpty());
    menus_.miUndo->setEnabled(state.Undo);
    menus_.miCut->setEnabled(state.Cut);
    menus_.miCopy->setEnabled(state.Copy);
    menus_.miPaste->setEnabled(state.Paste);
}

// The Edit commands act on whichever field has focus when the item runs; with none focused they do
// nothing.
void TMainCommands::miUndoClick() {
    if (QLineEdit* edit = FocusedEdit()) edit->undo();
}
void TMainCommands::miCutClick() {
    if (QLineEdit* edit = FocusedEdit()) edit->cut();
}
void TMainCommands::miCopyClick() {
    if (QLineEdit* edit = FocusedEdit()) edit->copy();
}
void TMainCommands::miPasteClick() {
    if (QLineEdit* edit = FocusedEdit()) edit->paste();
}

// ---- Life

void TMainCommands::miExitClick() { form_.close(); }

// Brings the application back from the tray through the tray icon.
void TMainCommands::pmiRestoreClick() { form_.TrayIcon->ShowApp(); }

}  // namespace corvane
