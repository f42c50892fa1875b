// Controls that hold items: combo boxes, list boxes (also with columns, item
// check boxes and dragging) and tree-lists with columns and editable cells.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/ui/controls.h"
#include "cad/ui/validated_edit.h"

namespace cad::ui {

struct ListItem {
    std::vector<std::string> texts;  // one per column; texts[0] is the item's text
    std::int64_t data = 0;
    int check = 0;
    bool selected = false;

    const std::string& text(size_t column = 0) const;
};

// A drop-down list (select only) or a drop-down with an edit (editable).
class ComboBox : public Control {
public:
    ComboBox(int id, std::string label, bool editable = false);
    bool isEditable() const { return editable_; }

    int addItem(std::string text, std::int64_t data = 0);
    void clear();
    int count() const { return static_cast<int>(items_.size()); }
    const std::string& itemText(int index) const { return items_.at(index).text(); }
    std::int64_t itemData(int index) const { return items_.at(index).data; }
    int findText(std::string_view text) const;  // exact, else ignoring case; -1 none
    int selectedIndex() const { return selected_; }
    void select(int index);  // from code: no notification; -1 none

    // A choice by the user: select, then SelectionChanged.
    void choose(int index);

    std::string text() const override;
    void setText(std::string text) override;
    bool acceptsTyping() const override { return editable_; }
    void onChar(char32_t c) override;
    void deleteSelection() override;
    void onSetFocus() override { edit_.selectAll(); }
    std::string describeValue() const override;

private:
    void editChanged();
    bool editable_;
    std::vector<ListItem> items_;
    int selected_ = -1;
    TextBuffer edit_;
};

class ListBox : public Control {
public:
    ListBox(int id, std::string label, bool multipleSelection = false);
    bool isMultipleSelection() const { return multiple_; }

    // Columns of a report list (headers); none = a plain list.
    void setColumns(std::vector<std::string> headers) { columns_ = std::move(headers); }
    const std::vector<std::string>& columns() const { return columns_; }
    void setCheckBoxes(bool on) { checkBoxes_ = on; }
    bool hasCheckBoxes() const { return checkBoxes_; }
    // With an order, addItem inserts at its sorted place.
    void setSortOrder(std::function<bool(const std::string&, const std::string&)> less) {
        less_ = std::move(less);
    }

    int addItem(std::string text, std::int64_t data = 0);
    int insertItem(int index, std::string text, std::int64_t data = 0);  // -1 = end
    void removeItem(int index);
    void clear();
    int count() const { return static_cast<int>(items_.size()); }
    ListItem& item(int index) { return items_.at(index); }
    const ListItem& item(int index) const { return items_.at(index); }
    void setItemText(int index, int column, std::string text);
    int findText(std::string_view text) const;  // exact, else ignoring case; -1 none

    // Selection from code (no notification). select(-1) clears it.
    void select(int index);
    void setSelected(int index, bool on);  // multiple selection
    int selectedIndex() const;             // the first selected; -1 none
    std::vector<int> selectedIndices() const;

    // Dragging (the drag-and-drop list boxes): items are reordered within the
    // list; lists named here may drop theirs in; a drop outside deletes the
    // dragged items when asked to; Delete removes the selected item (single).
    void setDraggable(bool on) { draggable_ = on; }
    bool isDraggable() const { return draggable_; }
    void acceptDropsFrom(int listId) { dropSources_.push_back(listId); }
    bool acceptsDropsFrom(int listId) const;
    void setDeleteDroppedOutside(bool on) { deleteOutside_ = on; }
    void setDeleteKeyRemoves(bool on) { deleteKey_ = on; }

    // What the user does (each notifies the dialog).
    // Click on an item; `extend` adds it to a multiple selection (Ctrl+click).
    void choose(int index, bool extend);
    void doubleClick(int index);
    void checkItem(int index, int state);
    // Drags FROM (with the other selected items in a multiple list when FROM is
    // one of them) to before item TO (-1 = past the end), or outside (nullopt).
    void dragWithin(int from, std::optional<int> to);
    // Drags FROM into `target` before its item TO (-1 = past the end).
    void dragInto(int from, ListBox& target, int to);
    bool onKey(Key key) override;

    std::string text() const override;
    std::string describeValue() const override;
    std::vector<std::string> describeItems() const override;

private:
    std::vector<int> draggedItems(int from);
    void moveWithin(const std::vector<int>& dragged, int to);
    bool multiple_;
    std::vector<std::string> columns_;
    bool checkBoxes_ = false;
    std::function<bool(const std::string&, const std::string&)> less_;
    std::vector<ListItem> items_;
    bool draggable_ = false;
    bool deleteOutside_ = false;
    bool deleteKey_ = false;
    std::vector<int> dropSources_;
};

// A row of a tree-list; its address stays valid while the row exists (a handle).
struct TreeRow {
    std::vector<std::string> cells;
    std::int64_t data = 0;
    int check = 0;
    bool expanded = true;
    TreeRow* parent = nullptr;
    std::vector<std::unique_ptr<TreeRow>> children;

    const std::string& cell(size_t column) const;
};

enum class CellKind { None, Text, Number, Choice };

struct TreeColumn {
    std::string header;
    int width = 80;
    CellKind edit = CellKind::None;
    std::vector<std::string> choices;  // CellKind::Choice
    std::optional<TextRules> rules;    // keystroke and whole-text checks of the in-place editor
};

class TreeList : public Control {
public:
    TreeList(int id, std::string label = {});

    int addColumn(std::string header, int width = 80, CellKind edit = CellKind::None);
    TreeColumn& column(int index) { return columns_.at(index); }
    int columnCount() const { return static_cast<int>(columns_.size()); }
    void setCheckBoxes(bool on) { checkBoxes_ = on; }
    bool hasCheckBoxes() const { return checkBoxes_; }

    TreeRow& addRow(std::vector<std::string> cells, std::int64_t data = 0, TreeRow* parent = nullptr);
    void removeRow(TreeRow& row);
    void clear();
    const std::vector<std::unique_ptr<TreeRow>>& roots() const { return roots_; }
    // Every row in display order (parents before their children).
    std::vector<TreeRow*> rows() const;
    int indexOf(const TreeRow& row) const;  // in display order; -1 none
    // A row by display index ("3") or by path of child indices ("1.0").
    TreeRow* findRow(std::string_view address) const;
    TreeRow* findRowByText(std::string_view text) const;  // first cell; exact, else ignoring case
    void sortChildren(TreeRow* parent, const std::function<bool(const TreeRow&, const TreeRow&)>& less);

    TreeRow* selected() const { return selected_; }
    void select(TreeRow* row) { selected_ = row; }  // from code: no notification

    // What the user does (each notifies the dialog).
    void choose(TreeRow& row);
    void doubleClick(TreeRow& row);
    void checkRow(TreeRow& row, int state);
    // Types TEXT into the cell's editor and ends the edit; false when the column
    // is not editable, the text was not valid or the dialog refused it.
    bool editCell(TreeRow& row, int column, std::string_view text);

    std::string text() const override;
    std::string describeValue() const override;
    std::vector<std::string> describeItems() const override;

private:
    std::vector<std::unique_ptr<TreeRow>>& siblingsOf(TreeRow* parent);
    std::optional<std::string> editorText(const TreeColumn& column, std::string_view typed);
    std::vector<TreeColumn> columns_;
    bool checkBoxes_ = false;
    std::vector<std::unique_ptr<TreeRow>> roots_;
    TreeRow* selected_ = nullptr;
};

}  // namespace cad::ui
