// The preferences: the settings snapshot through the registry, and the dialog as a user drives it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QApplication>
#include <QTest>
#include <algorithm>

#include "engine/model/registry_routines.h"
#include "engine/model/settings.h"
#include "localisation/message_ids.h"
#include "tasks/lang_text.h"
#include "tasks/options_dialog.h"
#include "tasks/preferences_store.h"
#include "tests/engine/task_fixture.h"
#include "tests/support/gui_app.h"
#include "tests/support/recording_app_host.h"
#include "tests/support/screenshot.h"
#include "tests/support/scripted_dialogs.h"
#include "widgets/transparent_button.h"

namespace corvane::testing {
namespace {

class Preferences : public FreshHome {
protected:
    static std::string Setting(const char* name) { return RegRead<std::string>(kSettingsKey, name, "<none>"); }
    // Absent flags read as false, so EXPECT_TRUE on a flag passes only when it was actually stored
    // as true.
    static bool Flag(const char* name) { return RegRead<bool>(kSettingsKey, name, false); }
    // Searches the host's recorded calls for an exact call string, such as "ClearRecentURLs()"; a
    // call with other arguments does not count.
    bool Called(const std::string& call) const {
        return std::find(host_.calls.begin(), host_.calls.end(), call) != host_.calls.end();
    }
    // Focus and select-all first, so the typed keys replace the box's text instead of being added
    // to it; keyClicks sends real key events, so the dialog's edit handlers run as they would for
    // a user.
    static void Type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    QApplication& app_ = GuiApp();  // before the host, whose menu needs it
    RecordingAppHost host_;
    // The scripted boxes and file dialogs answer the prompts in place of a user, and tests read
    // their shown lists to prove that no prompt appeared.
    ScriptedMessageBoxes boxes_;
    ScriptedFileDialogs dialogs_;
};

// Changes every field from its default, stores it and reads it back after RestartApp, so the
// equality covers what reached the registry and not only what is held in App.
TEST_F(Preferences, EveryValueRoundTripsThroughTheRegistry) {
    TPreferences p;
    p.ZipLast = true;
    p.ZipPropertiesFirst = true;
    p.BeepOnCompletion = false;
    p.ShowSummary = false;
    p.MaxURLHistory = "37";
    p.MaxFileHistory = "0";
    p.TempFolder = home_ + "scratch/Corvane/";
    p.DownloadsFolder = home_ + "dl/";
    p.LastZipFolder = false;
    p.ZipFolder = home_ + "zips";
    p.LastUnzipFolder = false;
    p.UnzipFolder = home_ + "out";
    p.UseProxy = true;
    p.ProxyAddress = "proxy.example";
    p.ProxyPort = "8080";
    p.ProxyUserName = "u";
    p.ProxyPassword = "p:q";  // the user name ends at the first colon
    p.UserAgent = "Anonymous";
    p.IntranetFolder = home_ + "intra/";
    // StorePreferences also updates App, which is why App->ProxyAuthorization and App->UserAgent
    // can be checked right after the restart.
    StorePreferences(p);
    RestartApp();
    EXPECT_EQ(ReadPreferences(), p);
    // The authorization joins name and password with a colon: "u" + ":" + "p:q" gives "u:p:q",
    // which splits back correctly only because the name ends at the first colon.
    EXPECT_EQ(App->ProxyAuthorization, "u:p:q");
    EXPECT_EQ(App->UserAgent, "");  // "Anonymous" sends no agent
    EXPECT_TRUE(Flag("Zip Properties First"));

    // The last-folder choices keep the stored folder names.
    p.LastZipFolder = true;
    // With LastZipFolder on, the new ZipFolder is not written, so the registry keeps home_ +
    // "zips" from the first store.
    p.ZipFolder = "/elsewhere";
    StorePreferences(p);
    EXPECT_EQ(Setting("Zip Folder"), home_ + "zips");
    EXPECT_TRUE(Flag("Last Zip Folder"));
}

TEST_F(Preferences, ProxyAndHistoryValuesAreCleanedOnStore) {
    TPreferences p = ReadPreferences();
    p.ProxyAddress = " http://x ";
    p.ProxyPort = " 3128 ";
    p.ProxyUserName = "user";
    p.MaxURLHistory = "lots";
    p.MaxFileHistory = "300";
    StorePreferences(p);
    EXPECT_EQ(App->ProxyAddress, "x");
    EXPECT_EQ(App->ProxyPort, "3128");
    EXPECT_EQ(App->ProxyAuthorization, "");  // no password, no authorization
    EXPECT_EQ(App->MaxURLHistory, 20);
    EXPECT_EQ(App->MaxFileHistory, kMaxHistoryLength);
    p.ProxyAddress = "HTTP://x";
    StorePreferences(p);
    EXPECT_EQ(Setting("Proxy Address"), "HTTP://x");
}

TEST_F(Preferences, TheDialogShowsTheSettingsAndStoresWhatTheUserChanges) {
    // The seeded authorization is split at its first colon into the boxes, user "u" and password
    // "p:q", and the proxy being on enables the address box.
    App->SetProxyAuthorization("u:p:q");
    App->SetUseProxy(true);
    App->SetMaxURLHistory(42);
    TdlgOptions dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Corvane - Preferences");
    EXPECT_EQ(dialog.edMaxURLHistory->value(), 42);
    EXPECT_EQ(dialog.edProxyUsername->text(), "u");
    EXPECT_EQ(dialog.edProxyPassword->text(), "p:q");
    EXPECT_TRUE(dialog.edAddress->isEnabled());
    EXPECT_EQ(dialog.cmbUserAgent->itemText(0), "Corvane");
    EXPECT_EQ(dialog.edTempFolder->text().toStdString(), App->GetTempFolder());
    EXPECT_TRUE(dialog.rbLastZipFolder->isChecked());
    // Saves one screenshot per tab, with the suffix "-1", "-2" and so on, from the tab index plus
    // one.
    for (int tab = 0; tab < dialog.PageControl1->count(); ++tab) {
        dialog.PageControl1->setCurrentIndex(tab);
        SaveScreenshot(dialog, QString("-%1").arg(tab + 1));
    }

    // Clicks at x 8, half the box's height down, so the press lands on the check box itself and
    // not on empty space past its label.
    QTest::mouseClick(dialog.cbProxy, Qt::LeftButton, {}, QPoint(8, dialog.cbProxy->height() / 2));
    EXPECT_FALSE(dialog.edAddress->isEnabled());
    // Typing a folder selects the explicit-folder radio button without a separate click.
    Type(dialog.edZipFolder, QString::fromStdString(home_ + "typed"));
    EXPECT_TRUE(dialog.rbZipFolder->isChecked());
    // The downloads box is a setting of its own: it leaves the unzip choice alone.
    Type(dialog.edDownloadsFolder, QString::fromStdString(home_ + "dl2"));
    EXPECT_TRUE(dialog.rbLastUnzipFolder->isChecked());
    // The next folder chooser returns home_ + "chosen"; the browse button writes it into the unzip
    // box and checks rbUnzipFolder.
    dialogs_.Expect(FileDialogKind::ChooseFolder, {home_ + "chosen"});
    QTest::mouseClick(dialog.btnUnzipFolder, Qt::LeftButton);
    EXPECT_EQ(dialog.edUnzipFolder->text().toStdString(), home_ + "chosen");
    EXPECT_TRUE(dialog.rbUnzipFolder->isChecked());
    dialog.edMaxFileHistory->setValue(7);

    // TransparentButton2 is the dialog's OK: after it the result is Accepted and every change has
    // been stored.
    QTest::mouseClick(dialog.TransparentButton2, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Setting("Zip Folder"), home_ + "typed");
    EXPECT_EQ(Setting("Unzip Folder"), home_ + "chosen");
    EXPECT_FALSE(Flag("Last Unzip Folder"));
    EXPECT_FALSE(App->UseProxy);
    // The stored downloads folder gains a trailing slash: the typed home_ + "dl2" becomes home_ +
    // "dl2/".
    EXPECT_EQ(App->DownloadsFolder, home_ + "dl2/");
    EXPECT_EQ(App->MaxFileHistory, 7);
    // Credentials the user did not touch survive a trip through the boxes unchanged.
    EXPECT_EQ(App->ProxyAuthorization, "u:p:q");
}

// The store's exported text taken before any edit is the reference that both exits must leave
// unchanged.
TEST_F(Preferences, CancelAndARefusedFolderStoreNothing) {
    TdlgOptions dialog;
    dialog.show();
    const std::string before = store_->ExportText();
    Type(dialog.edIntranetFolder, "My Sites");
    // A second change, the beep flag, must not be stored either, so a refused folder blocks the
    // whole store and not just its own field.
    dialog.cbBeepOnCompletion->setChecked(false);
    // OK with the intranet folder "My Sites" raises a message naming it and keeps the dialog open.
    boxes_.Expect(MsgButton::OK, "My Sites");
    QTest::mouseClick(dialog.TransparentButton2, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(store_->ExportText(), before);

    // TransparentButton3 is the cancel button: the dialog is Rejected and the export still
    // matches.
    QTest::mouseClick(dialog.TransparentButton3, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(store_->ExportText(), before);
}

// Answering No leaves the host without calls, and each Yes clears only its own list.
TEST_F(Preferences, TheClearButtonsAskFirst) {
    TdlgOptions dialog;
    dialog.show();
    boxes_.Expect(MsgButton::No, LangText(msg::ConfirmClearUrlHistory));
    QTest::mouseClick(dialog.btnURLHistoryClear, Qt::LeftButton);
    boxes_.Expect(MsgButton::No, LangText(msg::ConfirmClearFileHistory));
    QTest::mouseClick(dialog.btnFileHistoryClear, Qt::LeftButton);
    EXPECT_TRUE(host_.calls.empty());
    boxes_.Expect(MsgButton::Yes, LangText(msg::ConfirmClearUrlHistory));
    QTest::mouseClick(dialog.btnURLHistoryClear, Qt::LeftButton);
    EXPECT_TRUE(Called("ClearRecentURLs()"));
    // Clearing URLs must not also clear the archive list.
    EXPECT_FALSE(Called("ClearRecentArchives()"));
    boxes_.Expect(MsgButton::Yes, LangText(msg::ConfirmClearFileHistory));
    QTest::mouseClick(dialog.btnFileHistoryClear, Qt::LeftButton);
    EXPECT_TRUE(Called("ClearRecentArchives()"));
}

// A dialog's push buttons are its default by Qt's rule: Enter in any box pressed the first of them,
// "Clear" of the recent URLs, which asked to clear them.
TEST_F(Preferences, UserFaultsTwoEnterInAnyBoxPressesNoButton) {
    TdlgOptions dialog;
    dialog.show();
    // Waits until the window is really exposed, so that visibility and focus match a shown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    int boxes = 0;
    for (int tab = 0; tab < dialog.PageControl1->count(); ++tab) {
        dialog.PageControl1->setCurrentIndex(tab);
        // Makes each tab current in turn, so its boxes are visible and take part in the check.
        for (QWidget* box : dialog.PageControl1->widget(tab)->findChildren<QWidget*>()) {
            if (!box->isVisible() || !(qobject_cast<QLineEdit*>(box) || qobject_cast<QSpinBox*>(box))) continue;
            // A spin box contains a line edit of its own; that inner edit is skipped so each spin
            // box is counted and pressed only once.
            if (qobject_cast<QLineEdit*>(box) && qobject_cast<QSpinBox*>(box->parentWidget())) continue;
            SCOPED_TRACE(box->objectName().toStdString());
            ++boxes;
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClick(box, Qt::Key_Enter);
            EXPECT_TRUE(dialog.isVisible());
        }
    }
    // At least 8 boxes must have been reached, so the loop cannot pass by finding no boxes at all.
    EXPECT_GE(boxes, 8);
    EXPECT_TRUE(boxes_.shown.empty()) << "no question asked";
    EXPECT_TRUE(dialogs_.shown.empty()) << "no folder chooser opened";
    EXPECT_TRUE(host_.calls.empty());
    // result() stays 0 while neither accept nor reject has run.
    EXPECT_EQ(dialog.result(), 0) << "neither accepted nor rejected";
}

}  // namespace
}  // namespace corvane::testing
