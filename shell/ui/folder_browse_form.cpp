// The folder dialog's form: its controls, their placing on resize, and its handlers.

#include <QHelpEvent>
#include <QIcon>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>


#include "localisation/kmlang.h"
#include "shell/ns/sh_consts.h"
#include "shell/ui/folder_browse_dlg.h"
#include "shell/ui/guarded_handler.h"
#include "shell/ui/pt_frame.h"

namespace corvane::shell {

namespace {

constexpr int kMinClientWidth = 358;
constexpr int kMinClientHeight = 313;
constexpr int kMargin = 12;
constexpr int kGap = 6;
constexpr int kStatusHeight = 22;
constexpr int kIconButtonSize = 24;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// Button height plus 8 pixels above and below: 25 + 16 = 41.
constexpr int kButtonPanelHeight = kButtonHeight + 2 * 8;

// The constructor takes AutoFill out of this set before giving it to the tree.
constexpr TPTShellTreeOptions kFormTreeOptions =
    ptstoAutoFill | ptstoVirtualFolders | ptstoDesignInteractive | ptstoContextMenus | ptstoDynamicRefresh;

// If the icon theme has no such name, the style's standard pixmap is used.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QWidget& widget) {
    return QIcon::fromTheme(QString::fromLatin1(name), widget.style()->standardIcon(fallback));
}

// Sets or clears one bit, leaving the tree's other options as they are.
void SetTreeOption(TPTShellTree& tree, TPTShellTreeOption option, bool on) {
    tree.SetOptions(on ? tree.Options() | option : tree.Options() & ~option);
}

}  // namespace

TPTFrmFolderBrowseDlg::TPTFrmFolderBrowseDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PTFrmFolderBrowseDlg"));
    setWindowTitle(QString::fromUtf8(SBrowseForFolder.text));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    StatusTxt = new TPTFrame(this);
    StatusTxt->setObjectName(QStringLiteral("StatusTxt"));
    StatusTxt->SetAlignment(Qt::AlignLeft);

    // Each icon button sends its events through this dialog's eventFilter, which shortens the
    // "short|long" tip.
    const auto iconButton = [this](const char* name, const QIcon& icon, const char* hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(icon);
        button->setAutoRaise(true);
        button->setToolTip(QString::fromUtf8(hint));
        button->installEventFilter(this);
        return button;
    };
    CreateNewFolderBtn = iconButton("CreateNewFolderBtn", ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder, *this),
                                    "Create New Folder|Create a new folder here");
    DeleteFolderBtn = iconButton("DeleteFolderBtn", ThemeIcon("edit-delete", QStyle::SP_TrashIcon, *this),
                                 "Delete|Deletes the selected item(s).");

    PTShellTree1 = new TPTShellTree(this);
    PTShellTree1->setObjectName(QStringLiteral("PTShellTree1"));
    PTShellTree1->SetOptions(kFormTreeOptions & ~ptstoAutoFill);
    PTShellTree1->setDragEnabled(true);
    // FormCreate: the tree shows its root.
    PTShellTree1->setRootIsDecorated(true);

    ButtonPanel = new QWidget(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    // With autoDefault off on every button, only OK, set as default below, answers the Enter key.
    const auto pushButton = [this](const char* name, const char* caption) {
        auto* button = new QPushButton(QString::fromUtf8(caption), ButtonPanel);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        return button;
    };
    OkBtn = pushButton("OkBtn", "OK");
    OkBtn->setDefault(true);
    CancelBtn = pushButton("CancelBtn", "Cancel");
    CreateBtn = pushButton("CreateBtn", "&Create...");
    DeleteBtn = pushButton("DeleteBtn", "&Delete...");

    // Both buttons go through the overridden done, so OnFormClose runs for OK and Cancel alike.
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(CreateBtn, &QPushButton::clicked, this, [this] { CreateBtnClick(); });
    connect(CreateNewFolderBtn, &QToolButton::clicked, this, [this] { CreateBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(DeleteFolderBtn, &QToolButton::clicked, this, [this] { DeleteBtnClick(); });
    PTShellTree1->OnChange = [this](TPTCustomShellTree&, TTreeNode* node) { PTShellTree1Change(node); };
    // A renamed selection shows its new path.
    PTShellTree1->OnEdited = [this](TPTCustomShellTree& tree, TTreeNode* node, QString&) {
        if (node == tree.Selected()) PTShellTree1Change(node);
    };

    // Must come after every control exists, since it shows and hides buttons, reads the selection
    // and lays out the form.
    ApplyOptions(kDefaultFolderBrowseDlgOptions);
    setMinimumSize(kMinClientWidth, kMinClientHeight);
    resize(kMinClientWidth, kMinClientHeight);

    translator_ = new TKMLang(this);
    // The tree's header is never shown: no text of the form.
    translator_->SetLocalRules(TStringList({"-TListColumn.Caption"}));
    translator_->Loaded();
}

void TPTFrmFolderBrowseDlg::ApplyOptions(TPTFolderBrowseDlgOptions options) {
    TPTShellTree& tree = *PTShellTree1;
    SetTreeOption(tree, ptstoOleDrag, (options & ptfbOleDrag) != 0);
    SetTreeOption(tree, ptstoOleDrop, (options & ptfbOleDrop) != 0);
    SetTreeOption(tree, ptstoIncludeNonFolders, (options & ptfbIncludeNonFolders) != 0);
    SetTreeOption(tree, ptstoVirtualFolders, (options & ptfbVirtualFolders) != 0);
    SetTreeOption(tree, ptstoContextMenus, (options & ptfbContextMenus) != 0);
    SetTreeOption(tree, ptstoShowHidden, (options & ptfbShowHidden) != 0);
    // readOnly_ is kept for the click handlers and for PTShellTree1Change's enabling rules.
    readOnly_ = (options & ptfbReadOnly) != 0;
    tree.SetReadOnly(readOnly_);
    showCreateDelete_ = (options & ptfbCreateDeleteButtons) != 0;
    CreateBtn->setVisible(showCreateDelete_);
    DeleteBtn->setVisible(showCreateDelete_);
    CreateNewFolderBtn->setVisible((options & ptfbCreateFolderIcon) != 0);
    DeleteFolderBtn->setVisible((options & ptfbDeleteFolderIcon) != 0);
    // Button states are recomputed because readOnly_ may have just changed.
    PTShellTree1Change(tree.Selected());
    FormResize();
}

void TPTFrmFolderBrowseDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TPTFrmFolderBrowseDlg::FormResize() {
    const int width = this->width();
    const int height = this->height();
    // The icon buttons sit at the right of the status line.
    int right = width - kMargin;
    // Delete is placed first and so sits rightmost, with Create to its left; a hidden button takes
    // no space.
    for (QToolButton* button : {DeleteFolderBtn, CreateNewFolderBtn}) {
        if (!button->isVisibleTo(this)) continue;
        right -= kIconButtonSize;
        button->setGeometry(right, kMargin - 1, kIconButtonSize, kIconButtonSize);
        right -= 2;
    }
    // With both icons shown at width 358: Delete at 322, Create at 296, right ends at 294, so
    // iconSpace is 52 and the status width is 358 - 24 - 56 = 278, ending 6 pixels before Create;
    // with no icons it spans 334.
    const int iconSpace = width - kMargin - right;
    StatusTxt->setGeometry(kMargin, kMargin, width - 2 * kMargin - (iconSpace > 0 ? iconSpace + kGap - 2 : 0),
                           kStatusHeight);

    ButtonPanel->setGeometry(0, height - kButtonPanelHeight, width, kButtonPanelHeight);
    const int treeTop = kMargin + kStatusHeight + kGap;
    // The tree fills down to the panel's top, height minus 41.
    PTShellTree1->setGeometry(kMargin, treeTop, width - 2 * kMargin, ButtonPanel->y() - treeTop);

    // With Create and Delete: OK at the tree's left edge, then those two, Cancel at its right edge.
    // Without: OK and Cancel together at the right.
    const int y = (kButtonPanelHeight - kButtonHeight) / 2;
    const int treeRight = kMargin + PTShellTree1->width();
    CancelBtn->setGeometry(treeRight - kButtonWidth, y, kButtonWidth, kButtonHeight);
    if (!showCreateDelete_) {
        OkBtn->setGeometry(CancelBtn->x() - kGap - kButtonWidth, y, kButtonWidth, kButtonHeight);
        return;
    }
    int x = kMargin;
    // OK at 12, Create at 93, Delete at 174, each 81 pixels on from the last.
    for (QPushButton* button : {OkBtn, CreateBtn, DeleteBtn}) {
        button->setGeometry(x, y, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kGap;
    }
}

void TPTFrmFolderBrowseDlg::PTShellTree1Change(TTreeNode* node) {
    TPTShTreeData* shData = TPTCustomShellTree::GetNodeData(node);
    const std::string path = shData != nullptr ? shData->GetPath() : std::string();
    StatusTxt->SetCaption(QString::fromStdString(path));
    // An empty path or a read-only dialog disables both actions.
    const bool canCreate = !path.empty() && !readOnly_;
    // Home and volumes have a path but no "delete" on their menu.
    const bool canDelete = canCreate && node->Parent() != nullptr && PTShellTree1->HasVerb(node, "delete");
    CreateBtn->setEnabled(canCreate);
    CreateNewFolderBtn->setEnabled(canCreate);
    DeleteBtn->setEnabled(canDelete);
    DeleteFolderBtn->setEnabled(canDelete);
    // OnSelChange hears only of nodes that carry shell data.
    if (shData != nullptr && OnSelChange) OnSelChange(shData->AbsIdList());
}

void TPTFrmFolderBrowseDlg::CreateBtnClick() {
    // Checked again here as well as through the disabled buttons.
    if (readOnly_) return;
    RunGuarded(this, false, [&] { PTShellTree1->CreateNewFolder(); });
}

void TPTFrmFolderBrowseDlg::DeleteBtnClick() {
    TTreeNode* node = PTShellTree1->Selected();
    if (readOnly_ || node == nullptr) return;
    RunGuarded(this, false, [&] {
        PTShellTree1->InvokeVerb(node, "delete");
        // The tree is refreshed after the delete verb so the removed item disappears.
        PTShellTree1->Refresh();
    });
}

void TPTFrmFolderBrowseDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows sent by the window system, such as restoring from minimised, are excluded, so
    // OnFormShow runs only when the program shows the form.
    if (!event->spontaneous() && OnFormShow) RunGuarded(this, false, [&] { OnFormShow(); });
}

void TPTFrmFolderBrowseDlg::done(int result) {
    // OnFormClose runs before the dialog closes, for every result.
    if (OnFormClose) RunGuarded(this, false, [&] { OnFormClose(); });
    QDialog::done(result);
}

bool TPTFrmFolderBrowseDlg::eventFilter(QObject* watched, QEvent* event) {
    // A hint is "short|long": the tip shows the short part.
    if (event->type() == QEvent::ToolTip) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            const QString hint = widget->toolTip();
            // section takes the text before the first '|', or the whole text if there is none:
            // "Delete|Deletes the selected item(s)." shows as "Delete". Returning true keeps Qt
            // from showing the full text.
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint.section(QLatin1Char('|'), 0, 0),
                               widget);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace corvane::shell
