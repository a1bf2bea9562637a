/*
 * Helpers for tree widgets, tree views and menus: climbing to a node's top-level ancestor, finding
 * the first node whose column-0 text matches, and adding a captioned or separator action.
 */
#include "widgets/tree_menu_routines.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

namespace corvane {
namespace {

// Pre-order: a node is tested before its children, and a row's whole subtree before the next row.
QModelIndex FindBelow(const QAbstractItemModel& model, const QModelIndex& parent, const QString& text) {
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        if (model.data(node, Qt::DisplayRole).toString() == text) return node;
        if (const QModelIndex found = FindBelow(model, node, text); found.isValid()) return found;
    }
    return {};
}

}  // namespace

// A null node gives null; a top-level node is returned as it is.
QTreeWidgetItem* TopTreeNode(QTreeWidgetItem* node) {
    while (node != nullptr && node->parent() != nullptr) node = node->parent();
    return node;
}

QModelIndex TopTreeNode(const QModelIndex& node) {
    QModelIndex top = node;
    while (top.isValid() && top.parent().isValid()) top = top.parent();
    return top;
}

QTreeWidgetItem* FindTreeNode(const QString& text, const QTreeWidget& tree) {
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it != nullptr; ++it)
        if ((*it)->text(0) == text) return *it;
    return nullptr;
}

// Searches only below the view's root index, so the root itself never matches.
QModelIndex FindTreeNode(const QString& text, const QTreeView& tree) {
    const QAbstractItemModel* model = tree.model();
    if (model == nullptr) return {};
    return FindBelow(*model, tree.rootIndex(), text);
}

QAction* AddMenuItem(const QString& caption, QWidget& menu, QMenu* parent, std::function<void(QAction*)> on_click) {
    // The action goes to the submenu when one is given, otherwise to menu, and is owned by that
    // target.
    QWidget& target = parent != nullptr ? static_cast<QWidget&>(*parent) : menu;
    // A separator's caption would be drawn beside its line.
    const bool separator = caption == QLatin1String("-");
    auto* item = new QAction(separator ? QString() : caption, &target);
    item->setSeparator(separator);
    item->setVisible(true);
    if (on_click)
        QObject::connect(item, &QAction::triggered, item, [item, handler = std::move(on_click)] { handler(item); });
    target.addAction(item);
    return item;
}

}  // namespace corvane
