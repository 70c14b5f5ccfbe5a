#pragma once
// The selection view in the shell's main window (headless) over a small library: four styles (the
// built-in "Pellavine" and "Design Elements" among them), four themes and eleven images whose names
// and synonyms carry apostrophes, quotation marks, "%" and "_".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppTestEnv.h"
#include "app/AppView.h"
#include "app/cfMain.h"
#include "data/cIconRow.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/Headless.h"
#include "select/cvIconSelectView.h"
#include "widgets/cwTabItem.h"
#include "widgets/cwVListNew.h"

namespace selecttest {

// A solid square in the colour (CSS notation).
inline std::string Square(const std::string& colour) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"" +
           colour + "\"/></svg>";
}

struct Image {
    int id;
    const char* name; // nullptr: NULL
    int style, theme;
    const char* synonyms; // nullptr: NULL
};

// Styles 1 "Bold", 2 "Duotone", 3 "Pellavine", 4 "Design Elements"; themes 19 "People", 20 "Arrows",
// 21 "Shapes", 22 "Badges".
inline const std::vector<Image>& Library() {
    static const std::vector<Image> images = {
        {1, "Heart", 1, 19, "love,like"},
        {2, "Heart Break", 1, 20, nullptr},
        {3, "Rock'n Roll", 1, 19, "music"},
        {4, "Say \"Hi\"", 2, 19, "greeting"},
        {5, "100% Sure", 2, 20, nullptr},
        {6, "a_b", 2, 20, "underscore"},
        {7, "axb", 1, 20, nullptr},
        {8, "Filled_Circle", 3, 21, nullptr},
        {9, "Badge Heart", 4, 22, "badge"},
        {10, "Arrow", 2, 20, "heart-shaped"},
        {11, nullptr, 2, 19, nullptr},
    };
    return images;
}

inline void FillLibrary(pv::SqliteConnection& cnn) {
    for (auto [id, name] : std::vector<std::pair<int, const char*>>{{1, "Bold"}, {2, "Duotone"}, {3, "Pellavine"},
                                                                      {4, "Design Elements"}})
        cnn.ExecuteSql("Insert Into Styles (ID, Name) Values (?, ?)", {pv::Variant(id), pv::Variant(std::string(name))});
    for (auto [id, name] : std::vector<std::pair<int, const char*>>{{19, "People"}, {20, "Arrows"}, {21, "Shapes"},
                                                                      {22, "Badges"}})
        cnn.ExecuteSql("Insert Into Themes (ID, Name) Values (?, ?)", {pv::Variant(id), pv::Variant(std::string(name))});
    auto textOrNull = [](const char* s) { return s ? pv::Variant(std::string(s)) : pv::Variant::Null(); };
    for (const Image& i : Library()) {
        const std::string svg = Square(i.id % 2 ? "#0000ff" : "#00ff00");
        ASSERT_TRUE(cnn.ExecuteSql(
            "Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Synonyms) Values (?, ?, ?, ?, ?, ?)",
            {pv::Variant(i.id), textOrNull(i.name), pv::Variant(pv::Bytes(svg.begin(), svg.end())), pv::Variant(i.style),
             pv::Variant(i.theme), textOrNull(i.synonyms)}))
            << cnn.LastError();
    }
}

// Rows of the default language's texts: key, text, tool tip.
inline void AddTextRows(pv::SqliteConnection& res, const std::vector<std::array<const char*, 3>>& texts) {
    for (auto& t : texts)
        res.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, ?)",
                       {pv::Variant(t[0]), pv::Variant(t[1]), pv::Variant(t[2])});
}

// The texts the view shows, besides the shell's.
inline void AddTexts(pv::SqliteConnection& res) {
    AddTextRows(res, {
        {"SearchText", "Search ...", "Enter a search term"},
        {"Style", "Style", "Search the style"},
        {"Theme", "Theme", "Search the theme"},
        {"Name", "Name", ""},
        {"All", "All", ""},
        {"Selection", "Selection", ""},
        {"Rename", "Rename", ""},
        {"NewName", "New name", ""},
        {"Save", "Save", ""},
        {"DeleteIcon", "Delete icon", "Delete the icon?"},
        {"DeleteIconsCount", "Delete icons", "Delete the %1 icons?"},
        {"RemoveIcons", "Remove", "Remove the selected icons"},
        {"RemoveAllIcons", "Remove all", "Remove all icons"},
    });
}

class SelectViewTest : public ::testing::Test {
public:
    apptest::AppEnv env{"select"};
    std::shared_ptr<pv::cvIconSelectView> view;
    pv::cfMain* main = nullptr;
    std::vector<std::string> errors;
    pv::ErrorReport previousReport;

    // Settings and library first; the window opens on the design view, as the program's does.
    void Open(int lastStyle = 1, int lastTheme = 19, bool library = true) {
        env.Open();
        AddTexts(*pv::ResourcesCnn());
        env.LoadTexts();
        if (library) FillLibrary(*pv::Cnn());
        pv::GConfig()->LastStyleID(lastStyle);
        pv::GConfig()->LastThemeID(lastTheme);
        env.app->Views().Register(pv::SelectView, [this](pv::cDesign& d, pv::AppContext& a) {
            return view = std::make_shared<pv::cvIconSelectView>(d, a);
        });
        previousReport = pv::SetErrorReport([this](std::string_view source, int32_t n, std::string_view text) {
            errors.push_back(std::string(source) + " " + std::to_string(n) + " " + std::string(text));
        });
        main = &pv::fMain();
        main->Form->Show(0);
        // As large as the program makes it on such a screen.
        pv::headless::Resize(*main->Form, 1920, 1040);
        pv::headless::Pump();
    }
    void TearDown() override {
        if (main) pv::SetErrorReport(previousReport);
    }

    pv::cDesign& Design() { return env.app->Design(); }
    pv::KeyedCollection& IconList() { return *env.app->IconList; }
    pv::FormWindow& Form() { return *main->Form; }
    std::string Current() { return main->View->CurrentView()->Name(); }

    pv::cwTabItem& Tab(int n) {
        auto panel = main->View->View(Current())->Panels("pnlTabBar");
        return dynamic_cast<pv::cwTabItem&>(*panel->Widgets().Item("Tab" + std::to_string(n)));
    }
    // A click on a tab of the tab bar shown now.
    void ClickTab(int n) {
        pv::headless::Click(Tab(n).Widget());
        pv::headless::Pump();
    }

    // The names of a keyed collection of icons (layers, or the grid's rows), in the order of the keys (as
    // the lists show them).
    static std::vector<std::string> Names(const pv::KeyedCollection& c) {
        std::vector<std::string> names;
        for (int i = 0; i < c.Count(); ++i) {
            const auto item = c.ItemAtSortedIndex(i).ToObject();
            if (auto row = std::dynamic_pointer_cast<pv::cIconRow>(item)) names.push_back(row->Name);
            else names.push_back(std::dynamic_pointer_cast<pv::cSVGItem>(item)->FriendlyName());
        }
        return names;
    }
    // The grid's row of the key, and its layer with the drawing.
    std::shared_ptr<pv::cIconRow> Row(const std::string& key) {
        return std::dynamic_pointer_cast<pv::cIconRow>(IconList().Item(key).ToObject());
    }
    std::shared_ptr<pv::cSVGItem> GridIcon(const std::string& key) {
        return view->IconAtRow(IconList().SortedIndexOfIndex(IconList().IndexOfKey(key)));
    }
    static std::vector<std::string> Keys(const pv::KeyedCollection& c) {
        std::vector<std::string> keys;
        for (int i = 0; i < c.Count(); ++i) keys.push_back(c.KeyAtSortedIndex(i));
        return keys;
    }

    // Centre of a list's row (cell) in the window's client pixels.
    void RowCentre(pv::cwVListNew& list, int index, double& x, double& y) {
        double lx, ly, lw, lh;
        list.Widget().AbsolutePixelRect(lx, ly, lw, lh);
        const double z = list.Widget().ZoomFactor();
        if (list.ImageView()) {
            const int cols = list.ColsPerRow();
            const int row = index / cols - list.ScrollIndex(), col = index % cols;
            x = lx + (2 + col * list.ColWidth() + list.ColWidth() / 2.0) * z;
            y = ly + (1 + row * list.RowHeight() + list.RowHeight() / 2.0) * z;
        } else {
            x = lx + list.DrawWidth() / 2 * z;
            y = ly + (1 + list.HeaderHeight() + (index - list.ScrollIndex()) * list.RowHeight() +
                      list.RowHeight() / 2.0) *
                         z;
        }
    }
    void ClickRow(pv::cwVListNew& list, int index, int shift = 0) {
        double x, y;
        RowCentre(list, index, x, y);
        pv::headless::Click(Form(), x, y, 1, shift);
        pv::headless::AdvanceClock(500); // no double click with the next one
    }
    void DoubleClickRow(pv::cwVListNew& list, int index) {
        double x, y;
        RowCentre(list, index, x, y);
        pv::headless::DoubleClick(Form(), x, y);
        pv::headless::AdvanceClock(500);
    }
};

} // namespace selecttest
