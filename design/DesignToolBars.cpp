/*
 * Holds the starting items of four tool bars as constant tables and adds them to a bar in table
 * order. The tables carry text keys instead of words, and AddItems looks up each tool tip when it
 * adds the item. The enabled and checkable flags are passed on as they stand in the row.
 */
#include "design/DesignToolBars.h"

#include "app/modFunctions.h"
#include "widgets/cwToolBar.h"

namespace pv::DesignToolBars {

namespace {
constexpr int ArrowDown = 1;
}

// The row count is part of the type declared in the header, so a new row needs the number changed
// in both places. Replace and Delete start disabled.
const std::array<DesignToolItem, 5> Elements{{
    {"Sort", "Sort", "Sort", false, true, false},
    {"Plus", "Plus", "AddIcon", false, true, false},
    {"Favorit", "Favorit", "AddFavorit", false, true, false},
    {"Replace", "Replace", "ReplaceIcon", false, false, false},
    {"Delete", "Trash", "DeleteDesignElement", false, false, false},
}};

// Config is the one item here with a drop arrow.
const std::array<DesignToolItem, 8> Layers{{
    {"DeleteAll", "Trash", "RemoveAllIcons", false, true, false},
    {"Minus", "Minus", "RemoveIcon", false, true, false},
    {"ArrowDown", "ArrowDown", "MoveIconDown", false, true, false},
    {"ArrowUp", "ArrowUp", "MoveIconUp", false, true, false},
    {"Config", "Gear", "Config", true, true, false},
    {"Overlay", "Picture_Add", "OverlaySelection", false, true, false},
    {"Save", "Save", "SaveAsTemplate", false, true, false},
    {"Open", "Folder_Open", "LoadTemplate", false, true, false},
}};

// Text, Shapes, FillOptions and Line start enabled, the other six disabled.
const std::array<DesignToolItem, 10> Commands{{
    {"Text", "Text", "Text", false, true, false},
    {"Shapes", "Shapes", "Shapes", false, true, false},
    {"Effects", "Shadow_Long", "Effects", true, false, false},
    {"ClipWithForm", "Cut", "ClipWithForm", false, false, true},
    {"ClipWithIcon", "Cut_Form", "ClipWithIcon", false, false, false},
    {"FillOptions", "Color_Fill", "FillOptions", false, true, false},
    {"Line", "Line", "OutLine", false, true, true},
    {"Rotation", "Rotate", "Rotation", false, false, false},
    {"Undo", "Undo", "Undo", false, false, false},
    {"Redo", "Redo", "Redo", false, false, false},
}};

// Preview and Ruler are checkable, while CanvasBG is a plain button.
const std::array<DesignToolItem, 3> ViewOptions{{
    {"CanvasBG", "Chess_Board", "CanvasColor", false, true, false},
    {"Preview", "Eye", "ShowPreview", false, true, true},
    {"Ruler", "Ruler", "Ruler", false, true, true},
}};

void AddItems(cwToolBar& bar, std::span<const DesignToolItem> items) {
    // A row without an arrow passes arrow kind 0: Config gives 1, Save gives 0.
    for (const DesignToolItem& i : items)
        bar.AddItem(i.Key, i.Image, "", i.Arrow ? ArrowDown : 0, LanguageText(i.ToolTipKey).ToolTip, i.Enabled,
                    i.Checkable);
}

} // namespace pv::DesignToolBars
