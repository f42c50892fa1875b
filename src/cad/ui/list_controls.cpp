/*
 * Implements the item-holding controls: a combo box, a list box and a tree-list, each keeping its
 * items in memory. Methods called from code (select, addItem, setText) change state without
 * notifying. The user-side methods (choose, doubleClick, checkItem, checkRow, the drags, editCell)
 * change state and then pass an Event to notify. The drags and editCell read the event's handled
 * or refused flag afterwards to decide whether to apply their own default change. Text lookups
 * share findByText, and the describe methods turn the state into the lines the dialog prints.
 */
#include "cad/ui/list_controls.h"

#include <algorithm>
#include <cstdlib>

#include "cad/ui/dialog.h"
#include "cad/ui/text.h"

namespace cad::ui {

namespace {

// A static so that text(column) and cell(column) can return a reference for a missing column that
// stays valid after the call.
const std::string kNoText;

// Exact match first, then one ignoring letter case; -1 when none.
template <class Items, class TextOf>
int findByText(const Items& items, std::string_view wanted, TextOf textOf) {
    // The exact pass runs over every item before any case-folded comparison, so with items "Bolt"
    // and "bolt", searching "bolt" gives index 1, not 0.
    for (size_t i = 0; i < items.size(); ++i) {
        if (textOf(items[i]) == wanted) return static_cast<int>(i);
    }
    // Folded once outside the loop; each item is folded per comparison, so a miss costs one fold
    // per item.
    const std::string folded = text::fold(wanted);
    for (size_t i = 0; i < items.size(); ++i) {
        if (text::fold(textOf(items[i])) == folded) return static_cast<int>(i);
    }
    return -1;
}

// State 0 is unticked and 1 ticked; 2 and any other value show as the third (mixed) state.
std::string checkMark(int state) {
    switch (state) {
        case 0: return "[ ] ";
        case 1: return "[x] ";
        default: return "[-] ";
    }
}

}  // namespace

const std::string& ListItem::text(size_t column) const {
    return column < texts.size() ? texts[column] : kNoText;
}

const std::string& TreeRow::cell(size_t column) const {
    return column < cells.size() ? cells[column] : kNoText;
}

// --- ComboBox ---------------------------------------------------------------

ComboBox::ComboBox(int id, std::string label, bool editable)
    : Control(ControlKind::ComboBox, id, std::move(label)), editable_(editable) {}

int ComboBox::addItem(std::string itemText, std::int64_t data) {
    items_.push_back(ListItem{{std::move(itemText)}, data});
    return count() - 1;
}

void ComboBox::clear() {
    items_.clear();
    selected_ = -1;
}

int ComboBox::findText(std::string_view wanted) const {
    return findByText(items_, wanted, [](const ListItem& item) { return item.text(); });
}

void ComboBox::select(int index) {
    // Out-of-range indices, not only -1, leave the combo with no selection.
    selected_ = index >= 0 && index < count() ? index : -1;
    // An editable combo mirrors the chosen item's text into its edit buffer, or empties the buffer
    // when nothing is selected, so text() follows the selection.
    if (editable_) edit_.assign(text::decode(selected_ >= 0 ? itemText(selected_) : ""));
}

void ComboBox::choose(int index) {
    select(index);
    Event event;
    event.kind = EventKind::SelectionChanged;
    event.item = selected_;
    // For an editable combo this reports the edit buffer's text, which select has just set to the
    // item's text.
    event.text = text();
    notify(event);
}

std::string ComboBox::text() const {
    if (editable_) return text::encode(edit_.text());
    return selected_ >= 0 ? itemText(selected_) : std::string();
}

void ComboBox::setText(std::string value) {
    // A select-only combo cannot hold free text, so the value picks the matching item (exact, then
    // ignoring case) or clears the selection when none matches.
    if (!editable_) {
        select(findText(value));
        return;
    }
    edit_.assign(text::decode(value));
    // Typed text no longer names an item, so the index is dropped.
    selected_ = -1;
}

void ComboBox::onChar(char32_t c) {
    if (!editable_) {
        // A select-only combo rejects typing audibly and changes nothing.
        beep();
        return;
    }
    edit_.replaceSelection(std::u32string(1, c));
    editChanged();
}

void ComboBox::deleteSelection() {
    if (!editable_ || !edit_.hasSelection()) return;
    edit_.replaceSelection(U"");
    editChanged();
}

void ComboBox::editChanged() {
    // Any edit detaches the combo from its items: selectedIndex becomes -1 and text() reports only
    // what was typed.
    selected_ = -1;
    Event event;
    event.kind = EventKind::EditChanged;
    event.text = text();
    notify(event);
}

std::string ComboBox::describeValue() const {
    // Produces e.g. "Steel" index 2 editable items "Iron" "Steel"; the word editable is present
    // only for an editable combo.
    std::string out = text::quoted(text()) + " index " + std::to_string(selected_);
    out += editable_ ? " editable" : "";
    out += " items";
    for (const ListItem& item : items_) out += " " + text::quoted(item.text());
    return out;
}

// --- ListBox ----------------------------------------------------------------

ListBox::ListBox(int id, std::string label, bool multipleSelection)
    : Control(ControlKind::ListBox, id, std::move(label)), multiple_(multipleSelection) {}

int ListBox::addItem(std::string itemText, std::int64_t data) {
    // Without a sort order the item is appended.
    if (!less_) return insertItem(-1, std::move(itemText), data);
    // Finds the first item that sorts after the new text; with items "a","c", adding "b" stops at
    // "c" and inserts at 1. Items equal to the new text are skipped, so equals keep the order they
    // were added in.
    const auto place = std::find_if(items_.begin(), items_.end(), [&](const ListItem& item) {
        return less_(itemText, item.text());
    });
    return insertItem(static_cast<int>(place - items_.begin()), std::move(itemText), data);
}

int ListBox::insertItem(int index, std::string itemText, std::int64_t data) {
    // Any index outside 0..count(), including -1, appends; the returned index is where the item
    // actually went.
    if (index < 0 || index > count()) index = count();
    items_.insert(items_.begin() + index, ListItem{{std::move(itemText)}, data});
    return index;
}

void ListBox::removeItem(int index) { items_.erase(items_.begin() + index); }

void ListBox::clear() { items_.clear(); }

void ListBox::setItemText(int index, int column, std::string value) {
    auto& texts = items_.at(index).texts;
    // Grows the item's columns with empty texts so a later column can be set first; items_.at
    // throws for a bad row.
    if (texts.size() <= size_t(column)) texts.resize(column + 1);
    texts[column] = std::move(value);
}

int ListBox::findText(std::string_view wanted) const {
    return findByText(items_, wanted, [](const ListItem& item) { return item.text(); });
}

void ListBox::select(int index) {
    // Selects exactly one item and clears all others; an index of -1 or out of range leaves
    // nothing selected.
    for (int i = 0; i < count(); ++i) items_[i].selected = i == index;
}

void ListBox::setSelected(int index, bool on) { items_.at(index).selected = on; }

int ListBox::selectedIndex() const {
    const auto selected = selectedIndices();
    return selected.empty() ? -1 : selected.front();
}

std::vector<int> ListBox::selectedIndices() const {
    std::vector<int> out;
    for (int i = 0; i < count(); ++i) {
        // Indices come out ascending, which moveWithin and the drag code rely on when erasing from
        // the back.
        if (items_[i].selected) out.push_back(i);
    }
    return out;
}

bool ListBox::acceptsDropsFrom(int listId) const {
    return std::find(dropSources_.begin(), dropSources_.end(), listId) != dropSources_.end();
}

void ListBox::choose(int index, bool extend) {
    // extend only matters in a multiple list; in a single list a Ctrl+click still replaces the
    // selection.
    if (multiple_ && extend) {
        setSelected(index, true);
    } else {
        select(index);
    }
    Event event;
    event.kind = EventKind::SelectionChanged;
    event.item = index;
    // item(index) uses at(), so an invalid index throws here after the selection change has
    // already been made.
    event.text = item(index).text();
    notify(event);
}

void ListBox::doubleClick(int index) {
    // Reselects the item, with its own SelectionChanged, unless it is already the only selected
    // item, so the dialog always sees the selection before the DoubleClicked.
    if (!item(index).selected || selectedIndices().size() != 1) choose(index, false);
    Event event;
    event.kind = EventKind::DoubleClicked;
    event.item = index;
    event.text = item(index).text();
    notify(event);
}

void ListBox::checkItem(int index, int state) {
    // The state is stored as given; describeItems shows 0 and 1 as unticked and ticked, and
    // anything else as the third state.
    item(index).check = state;
    Event event;
    event.kind = EventKind::ItemChecked;
    event.item = index;
    event.check = state;
    notify(event);
}

std::vector<int> ListBox::draggedItems(int from) {
    // Button down on an item selects it; a multiple list keeps its other
    // selected items when the clicked one is among them.
    if (!(multiple_ && item(from).selected)) select(from);
    return selectedIndices();
}

void ListBox::moveWithin(const std::vector<int>& dragged, int to) {
    std::vector<ListItem> moved;
    // Dragged items above the drop place shift it up.
    int before = 0;  // dragged items above the drop place shift it up
    // Walks the dragged indices from the largest down so each erase leaves the smaller, still
    // pending indices in place. Example: A B C D E, dragged {1,3}, to 4 (before E): D then B are
    // removed, before becomes 2, place = 4 - 2 = 2, giving A C B D E.
    for (auto it = dragged.rbegin(); it != dragged.rend(); ++it) {
        moved.insert(moved.begin(), items_[*it]);
        items_.erase(items_.begin() + *it);
        if (to >= 0 && *it < to) ++before;
    }
    // A negative target means past the end, counted after the removals.
    int place = to < 0 ? count() : to - before;
    // After the move exactly the moved items are selected, in their original relative order.
    for (ListItem& item : items_) item.selected = false;
    for (ListItem& item : moved) {
        item.selected = true;
        items_.insert(items_.begin() + place++, std::move(item));
    }
}

void ListBox::dragWithin(int from, std::optional<int> to) {
    // Button-down has already changed the selection here, even if the dialog then handles the drop
    // itself.
    const std::vector<int> dragged = draggedItems(from);
    Event drop;
    drop.kind = EventKind::Dropped;
    drop.sourceId = id();
    drop.items = dragged;
    // The drop target travels in event.item; a drop outside the list is reported as kDropOutside.
    drop.item = to.value_or(kDropOutside);
    // A handled drop leaves the items untouched and sends no SelectionChanged.
    if (notify(drop).handled) return;
    if (to) {
        // A target beyond the end is treated as -1, that is, past the end.
        moveWithin(dragged, *to > count() ? -1 : *to);
    } else if (deleteOutside_) {
        // Removes from the back so the remaining indices stay valid; without deleteOutside_ a drop
        // outside only reports the selection.
        for (auto it = dragged.rbegin(); it != dragged.rend(); ++it) removeItem(*it);
    }
    Event changed;
    changed.kind = EventKind::SelectionChanged;
    changed.item = selectedIndex();
    notify(changed);
}

void ListBox::dragInto(int from, ListBox& target, int to) {
    const std::vector<int> dragged = draggedItems(from);
    Event drop;
    drop.kind = EventKind::Dropped;
    drop.sourceId = id();
    drop.items = dragged;
    drop.item = to;
    // The Dropped event goes to the target list, not the source.
    if (target.notify(drop).handled) return;
    // A negative or too-large target appends to the target list.
    int place = to < 0 || to > target.count() ? target.count() : to;
    for (ListItem& item : target.items_) item.selected = false;
    for (const int index : dragged) {
        // Copies the items, so the source list keeps them; the copies become the target's only
        // selected items.
        ListItem copy = item(index);
        copy.selected = true;
        target.items_.insert(target.items_.begin() + place++, std::move(copy));
    }
    Event changed;
    changed.kind = EventKind::SelectionChanged;
    changed.item = target.selectedIndex();
    target.notify(changed);
}

bool ListBox::onKey(Key key) {
    // Delete removes an item only in a single-selection list with the option turned on; any other
    // key, or Delete in any other case, is left for others to handle (false).
    if (key != Key::Delete || !deleteKey_ || multiple_) return false;
    const int index = selectedIndex();
    // The key is consumed even when nothing is selected.
    if (index < 0) return true;
    removeItem(index);
    // Keeps the selection at the same position, or the new last item: removing index 4 of 5
    // selects 3. Removing the only item selects -1, which clears the selection.
    select(std::min(index, count() - 1));
    return true;
}

std::string ListBox::text() const {
    const int index = selectedIndex();
    return index >= 0 ? item(index).text() : std::string();
}

std::string ListBox::describeValue() const {
    // Produces e.g. "5 items, selected 1,3, multiple" or "0 items, selected none".
    std::string out = std::to_string(count()) + " items, selected";
    const auto selected = selectedIndices();
    if (selected.empty()) out += " none";
    for (size_t i = 0; i < selected.size(); ++i) out += (i ? "," : " ") + std::to_string(selected[i]);
    if (multiple_) out += ", multiple";
    if (draggable_) out += ", draggable";
    return out;
}

std::vector<std::string> ListBox::describeItems() const {
    std::vector<std::string> lines;
    if (!columns_.empty()) {
        std::string header = "columns:";
        for (const std::string& column : columns_) header += " " + text::quoted(column);
        lines.push_back(header);
    }
    for (int i = 0; i < count(); ++i) {
        const ListItem& entry = item(i);
        // An asterisk marks selected items; the check mark appears only when the list has check
        // boxes.
        std::string line = std::to_string(i) + (entry.selected ? " * " : "   ");
        if (checkBoxes_) line += checkMark(entry.check);
        // At least one column is printed, so an item with no texts still shows as an empty quoted
        // string.
        for (size_t c = 0; c < std::max<size_t>(1, entry.texts.size()); ++c) {
            line += (c ? " | " : "") + text::quoted(entry.text(c));
        }
        // Data is printed only when it is nonzero.
        if (entry.data) line += " data " + std::to_string(entry.data);
        lines.push_back(line);
    }
    return lines;
}

// --- TreeList ---------------------------------------------------------------

TreeList::TreeList(int id, std::string label) : Control(ControlKind::TreeList, id, std::move(label)) {}

int TreeList::addColumn(std::string header, int width, CellKind edit) {
    TreeColumn column;
    column.header = std::move(header);
    column.width = width;
    column.edit = edit;
    columns_.push_back(std::move(column));
    return columnCount() - 1;
}

std::vector<std::unique_ptr<TreeRow>>& TreeList::siblingsOf(TreeRow* parent) {
    // A null parent stands for the top level.
    return parent ? parent->children : roots_;
}

TreeRow& TreeList::addRow(std::vector<std::string> cells, std::int64_t data, TreeRow* parent) {
    auto row = std::make_unique<TreeRow>();
    row->cells = std::move(cells);
    row->data = data;
    row->parent = parent;
    auto& siblings = siblingsOf(parent);
    // The vector owns the row through a unique_ptr, so the returned reference stays valid as
    // siblings are added or sorted.
    siblings.push_back(std::move(row));
    return *siblings.back();
}

void TreeList::removeRow(TreeRow& row) {
    // Walks up from the selected row, so removing the selected row or any of its ancestors clears
    // the selection before the subtree is destroyed.
    for (TreeRow* gone = selected_; gone; gone = gone->parent) {
        if (gone == &row) {
            selected_ = nullptr;
            break;
        }
    }
    auto& siblings = siblingsOf(row.parent);
    // Erasing the owning pointer destroys the row with all its descendants; no event is sent.
    std::erase_if(siblings, [&](const auto& sibling) { return sibling.get() == &row; });
}

void TreeList::clear() {
    roots_.clear();
    selected_ = nullptr;
}

std::vector<TreeRow*> TreeList::rows() const {
    std::vector<TreeRow*> out;
    // Preorder: each row, then its children, recursively. Roots A (children A0, A1) and B give A,
    // A0, A1, B, whether or not a row is expanded.
    const auto visit = [&](const auto& self, const std::vector<std::unique_ptr<TreeRow>>& level) -> void {
        for (const auto& row : level) {
            out.push_back(row.get());
            self(self, row->children);
        }
    };
    visit(visit, roots_);
    return out;
}

int TreeList::indexOf(const TreeRow& row) const {
    // Builds the full display list on each call, so the cost grows with the whole tree.
    const auto all = rows();
    const auto it = std::find(all.begin(), all.end(), &row);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

TreeRow* TreeList::findRow(std::string_view address) const {
    // Without a dot the number is a display index over all rows, so "2" is the third row in
    // preorder, not the third root.
    if (address.find('.') == std::string_view::npos) {
        const auto index = text::parseInt(address);
        const auto all = rows();
        // Non-numbers, negatives and indices past the last row give null.
        if (!index || *index < 0 || *index >= static_cast<int>(all.size())) return nullptr;
        return all[*index];
    }
    const std::vector<std::unique_ptr<TreeRow>>* level = &roots_;
    TreeRow* row = nullptr;
    // With a dot each number picks a child of the previous level: "1.0" is the first child of the
    // second root. Any step out of range gives null.
    while (!address.empty()) {
        const size_t dot = address.find('.');
        const auto index = text::parseInt(address.substr(0, dot));
        if (!index || *index < 0 || *index >= static_cast<int>(level->size())) return nullptr;
        row = (*level)[*index].get();
        level = &row->children;
        address = dot == std::string_view::npos ? std::string_view() : address.substr(dot + 1);
    }
    return row;
}

TreeRow* TreeList::findRowByText(std::string_view wanted) const {
    const auto all = rows();
    // Compares the first cell in display order, so a parent is found before a matching descendant.
    const int index = findByText(all, wanted, [](const TreeRow* row) { return row->cell(0); });
    return index < 0 ? nullptr : all[index];
}

void TreeList::sortChildren(TreeRow* parent, const std::function<bool(const TreeRow&, const TreeRow&)>& less) {
    auto& siblings = siblingsOf(parent);
    // Sorts a single level only; the rows move as owning pointers, so their addresses and children
    // are unchanged.
    std::stable_sort(siblings.begin(), siblings.end(),
                     [&](const auto& a, const auto& b) { return less(*a, *b); });
}

void TreeList::choose(TreeRow& row) {
    // The selection is stored even when the same row was already selected.
    selected_ = &row;
    Event event;
    event.kind = EventKind::SelectionChanged;
    event.row = &row;
    // event.item is the display index, the same numbering findRow accepts without a dot.
    event.item = indexOf(row);
    event.text = row.cell(0);
    notify(event);
}

void TreeList::doubleClick(TreeRow& row) {
    // A row that is not selected is chosen first, so SelectionChanged precedes DoubleClicked.
    if (selected_ != &row) choose(row);
    Event event;
    event.kind = EventKind::DoubleClicked;
    event.row = &row;
    event.item = indexOf(row);
    event.text = row.cell(0);
    notify(event);
}

void TreeList::checkRow(TreeRow& row, int state) {
    row.check = state;
    Event event;
    event.kind = EventKind::ItemChecked;
    event.row = &row;
    event.item = indexOf(row);
    event.check = state;
    notify(event);
}

// The in-place editor: keystrokes through the column's checks (a refused one
// beeps with the balloon and is dropped), then the whole text and the kind.
std::optional<std::string> TreeList::editorText(const TreeColumn& col, std::string_view typed) {
    std::u32string entered;
    for (char32_t c : text::decode(typed)) {
        // The column's transform runs on each character before the keystroke check sees it.
        if (col.rules && col.rules->transform) c = col.rules->transform(c);
        const std::string resulting = text::encode(entered + c);
        // The check sees the text the editor would hold with this character added. A refused
        // character is dropped and typing goes on with the next one.
        if (col.rules && !col.rules->acceptsKeystroke(resulting)) {
            beep();
            showBalloon(col.rules->title, col.rules->hint);
            continue;
        }
        entered += c;
    }
    // Trailing blanks are cut before the whole-text checks.
    std::string value = text::trimRight(text::encode(entered));
    const auto refuse = [&](std::string why) -> std::optional<std::string> {
        log("\nCell edit refused: " + why);
        return std::nullopt;
    };
    // The whole-text rule is checked before the kind checks, and its refusal logs the rule's hint.
    if (col.rules && !col.rules->isValidText(value)) return refuse(col.rules->hint);
    if (col.edit == CellKind::Number) {
        char* end = nullptr;
        // strtod must consume the whole text, so "12.5" passes and "12a" is refused; an empty text
        // is refused separately because strtod would stop at once.
        std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0') return refuse("not a number: " + text::quoted(value));
    }
    if (col.edit == CellKind::Choice) {
        const int choice = findByText(col.choices, value, [](const std::string& s) { return s; });
        if (choice < 0) return refuse("not one of the choices: " + text::quoted(value));
        // The stored value takes the choice's own spelling, so typing "steel" against the choice
        // "Steel" stores "Steel".
        value = col.choices[choice];
    }
    return value;
}

bool TreeList::editCell(TreeRow& row, int columnIndex, std::string_view typed) {
    // An index outside the columns or a column of kind None is refused before anything is typed.
    if (columnIndex < 0 || columnIndex >= columnCount() || columns_[columnIndex].edit == CellKind::None) {
        log("\nColumn " + std::to_string(columnIndex) + " of " + std::to_string(id()) + " cannot be edited.");
        return false;
    }
    const auto value = editorText(columns_[columnIndex], typed);
    if (!value) return false;
    Event event;
    event.kind = EventKind::CellEdited;
    event.row = &row;
    event.item = indexOf(row);
    event.column = columnIndex;
    event.text = *value;
    notify(event);
    // Refused takes precedence: the cell keeps its old text and the reason is logged.
    if (event.refused) {
        log("\nCell edit refused: " + event.reason);
        return false;
    }
    // A handled event leaves the cell to whoever handled it. Otherwise the row's cells grow as
    // needed and the value is written, and the edit counts as accepted either way.
    if (!event.handled) {
        if (row.cells.size() <= size_t(columnIndex)) row.cells.resize(columnIndex + 1);
        row.cells[columnIndex] = *value;
    }
    return true;
}

// The first cell of the selected row, or an empty text when none is selected.
std::string TreeList::text() const { return selected_ ? selected_->cell(0) : std::string(); }

std::string TreeList::describeValue() const {
    std::string out = std::to_string(rows().size()) + " rows, selected ";
    out += selected_ ? std::to_string(indexOf(*selected_)) : "none";
    return out;
}

std::vector<std::string> TreeList::describeItems() const {
    std::vector<std::string> lines;
    if (!columns_.empty()) {
        std::string header = "columns:";
        for (const TreeColumn& column : columns_) {
            header += " " + text::quoted(column.header);
            if (column.edit != CellKind::None) header += "(editable)";
        }
        lines.push_back(header);
    }
    const auto all = rows();
    for (size_t i = 0; i < all.size(); ++i) {
        const TreeRow& row = *all[i];
        int depth = 0;
        // The depth counts parents up to the top level and indents the row by two spaces per
        // level.
        for (const TreeRow* up = row.parent; up; up = up->parent) ++depth;
        std::string line = std::to_string(i) + (&row == selected_ ? " * " : "   ") + std::string(2 * depth, ' ');
        if (checkBoxes_) line += checkMark(row.check);
        for (size_t c = 0; c < std::max<size_t>(1, row.cells.size()); ++c) {
            line += (c ? " | " : "") + text::quoted(row.cell(c));
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace cad::ui
