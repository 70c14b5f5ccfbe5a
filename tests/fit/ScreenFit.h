#pragma once
// The program started in the test process on the headless backend, from a copy of the build's program
// folder (its shipped texts in both languages, its images and library), and the checks of what its
// windows show: every text drawn in a box fits the box or is shortened with an ellipsis and has its
// whole text as tool tip (never a text of the program's own texts), a wrapped text breaks between
// words, no text runs into another text or into a picture of its row (drawn surface or SVG), no line
// a control draws runs through its own text, no label shows without the control it names, every
// shown control lies inside its parent, its window and the display's work area, and one that may
// reach past its parent is drawn only within it.
//
// The backend draws with the same fonts, Pango and Cairo as the windowed one, so the extents measured
// here are the ones the program shows. PV_FIT_SHOTS=<folder> saves a picture of every window with a
// finding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cvIconSettingsView.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#include "data/cConfig.h"
#include "design/cvIconDesignView.h"
#include "export/cvIconExportView.h"
#include "model/cDesign.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FittedText.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "select/cvIconSelectView.h"

namespace fit {

namespace fs = std::filesystem;
using namespace pv;

// A copy of the build's program folder: its own databases (the program writes its settings there), the
// build's platform and start-up script.
struct ProgramFolder {
    std::string dir;
    ProgramFolder() {
        const std::string app = PV_APP_DIR;
        dir = (fs::temp_directory_path() / ("pv fit " + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/Database");
        fs::copy(app + "/Dat", dir + "/Dat", fs::copy_options::recursive);
        fs::copy(app + "/DocAndImages", dir + "/DocAndImages", fs::copy_options::recursive);
        for (const char* db : {"Pellavine.db", "Resources.db"})
            fs::copy_file(app + "/Database/" + db, dir + "/Database/" + db);
        fs::create_directory_symlink(app + "/Bin", dir + "/Bin");
    }
    ~ProgramFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static bool Shipped() { return fs::exists(std::string(PV_APP_DIR) + "/Database/Pellavine.db"); }
};

// One run of the program: started as main() starts it, ended by unloading its window.
class ProgramRun {
public:
    explicit ProgramRun(const std::string& folder) {
        FileSystem::SetProgramFolderOverride(folder);
        app_ = std::make_unique<AppContext>();
        ViewRegistry& views = app_->Views();
        views.Register(SelectView, [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSelectView>(d, a); });
        views.RegisterDesignView(
            [](cDesign& d, AppContext& a) { return std::make_shared<cvIconDesignView>(d, a); });
        views.Register(SettingsView,
                       [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSettingsView>(d, a); });
        views.Register(ExportView, [](cDesign& d, AppContext& a) { return std::make_shared<cvIconExportView>(d, a); });
        started_ = StartUp();
        headless::Pump();
    }
    ~ProgramRun() {
        if (auto& f = app_->fMain; f && f->Form && f->Form->Loaded()) {
            app_->Design().DesignChanged(false);
            f->Form->Unload();
        }
        app_.reset();
        FileSystem::SetProgramFolderOverride("");
    }
    bool Started() const { return started_; }
    AppContext& App() { return *app_; }
    cfMain& Main() { return *app_->fMain; }
    template <class V> V& View(int number) { return dynamic_cast<V&>(app_->Views().View(number)); }
    cvIconDesignView& Design() { return dynamic_cast<cvIconDesignView&>(app_->Views().Design()); }

private:
    std::unique_ptr<AppContext> app_;
    bool started_ = false;
};

// The program's own texts (both languages): a shortened text may be a name the user gave, never one
// of these.
inline const std::set<std::string>& OwnTexts() {
    static const std::set<std::string> texts = [] {
        std::set<std::string> t{"Pellavine Design Studio", "Please start Application again", "Error"};
        std::ifstream in(std::string(PV_SOURCE_DIR) + "/resources/texts/texts.tsv");
        std::string line;
        std::getline(in, line); // the header
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream s(line);
            for (std::string field; std::getline(s, field, '\t');) f.push_back(field);
            if (f.size() >= 4) t.insert(f[1]), t.insert(f[3]);
        }
        t.erase("");
        return t;
    }();
    return texts;
}

inline bool IsOwnText(const std::string& text) {
    for (const std::string& own : OwnTexts())
        if (text == own || (own.size() >= 3 && text.rfind(own + " ", 0) == 0)) return true;
    return false;
}

// Less than this is rounding, not a cut glyph or an overlap.
constexpr double Slack = 1.0;

inline bool Inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.x0 >= outer.x0 - Slack && inner.y0 >= outer.y0 - Slack && inner.x1 <= outer.x1 + Slack &&
           inner.y1 <= outer.y1 + Slack;
}
inline bool Overlap(const PixelRect& a, const PixelRect& b) {
    const PixelRect i = a.Intersected(b);
    return i.Width() > Slack && i.Height() > Slack;
}
inline std::string Px(const PixelRect& r) {
    std::ostringstream s;
    s.precision(4);
    s << "(" << r.x0 << "," << r.y0 << " " << r.Width() << "x" << r.Height() << ")";
    return s.str();
}

inline std::string PathOf(const WidgetCore& w) {
    std::string p = w.Path();
    if (auto o = w.OwnerObject()) p += " [" + o->TypeName() + "]";
    return p;
}

inline bool IsAncestor(const WidgetCore* a, const WidgetCore* b) {
    for (const WidgetCore* p = b ? b->Parent() : nullptr; p; p = p->Parent())
        if (p == a) return true;
    return false;
}

// The widget's rectangle in client pixels of its window.
inline PixelRect RectOf(const WidgetCore& w) {
    double x = 0, y = 0, width = 0, height = 0;
    w.AbsolutePixelRect(x, y, width, height);
    return PixelRect::FromSize(x, y, width, height);
}

// Collects the findings of every window looked at, once each.
class Inspector {
public:
    std::string context; // language and scale, put in front of every finding
    std::vector<std::string> findings;
    int windowsLooked = 0, textsLooked = 0;

    // Every shown window: painted anew while recorded, then its texts and controls checked.
    void LookAtAll(const std::string& what) {
        for (auto& w : headless::ShownWindows()) LookAt(*w, what);
    }

    // The shown windows that were not shown before (a dialog's or a popup's).
    void LookAtNew(const std::string& what, const std::vector<std::shared_ptr<FormWindow>>& before) {
        for (auto& w : headless::ShownWindows())
            if (std::find(before.begin(), before.end(), w) == before.end()) LookAt(*w, what);
    }

    void LookAt(FormWindow& window, const std::string& what) {
        ++windowsLooked;
        // The message box body is mended on its own; what it shows is reported apart.
        messageBox_ = window.Widgets().Exists("ToolWindows") &&
                      window.Widgets().Item("ToolWindows")->TypeName() == "cwMsgBox";
        const size_t before = findings.size();
        const std::string where = context + " " + what + " / window \"" + window.Caption() + "\": ";
        window.Refresh();
        window_ = &window;
        PaintRecording recording;
        headless::Capture(window);
        leaves_.clear();
        CheckControls(window.Root()->Widget(), RectOf(window.Root()->Widget()), where);
        CheckTexts(recording.Items(), window, where);
        CheckWorkArea(window, where);
        if (findings.size() > before) SaveShot(window, what);
        messageBox_ = false;
    }

    void Add(const std::string& finding) {
        if (seen_.insert(finding.substr(finding.find(' ') + 1)).second)
            (messageBox_ ? messageBoxFindings : findings).push_back(finding);
    }
    std::vector<std::string> messageBoxFindings;

private:
    void CheckTexts(const std::vector<PaintedItem>& items, FormWindow& window, const std::string& where) {
        std::vector<const PaintedItem*> texts, pictures, lines;
        for (auto& item : items) {
            if (item.window != &window || item.widget.expired()) continue;
            if (item.picture) pictures.push_back(&item);
            else if (item.line) lines.push_back(&item);
            else if (!item.text.empty()) texts.push_back(&item);
        }
        for (const PaintedItem* t : texts) {
            ++textsLooked;
            auto widget = t->widget.lock();
            const std::string who = where + PathOf(*widget) + " \"" + t->text + "\" ";
            auto owner = widget->OwnerObject();
            const std::string kind = owner ? owner->TypeName() : "";
            // A row scrolled half out of its list is cut by the list, not by its box.
            const bool scrolledOut = !Inside(t->room, t->visible);
            if (t->cut) {
                const double x = (t->room.x0 + t->room.x1) / 2, y = (t->room.y0 + t->room.y1) / 2;
                if (IsOwnText(t->text) || !ShowsData(kind))
                    Add(who + "is one of the program's texts and shortened: " + std::to_string(int(t->fullWidth)) +
                        " px in " + Px(t->room));
                else if (ShortenedTextAt(*widget, x, y) != t->text)
                    Add(who + "is shortened without its whole text as tool tip");
            } else if (t->fullWidth > t->room.Width() + Slack) {
                Add(who + "is cut: " + std::to_string(int(t->fullWidth)) + " px wide in " + Px(t->room));
            }
            if (!scrolledOut && !Inside(t->ink, t->visible))
                Add(who + "is cut by an edge: its glyphs " + Px(t->ink) + ", visible " + Px(t->visible));
            if (t->brokenWord) Add(who + "is broken inside a word");
            for (const PaintedItem* l : lines)
                if (l->widget.lock() == widget && Overlap(Seen(*t), l->room.Intersected(l->visible)))
                    Add(who + "has a line through it at " + Px(l->room));
            const PixelRect seen = Seen(*t);
            const PixelRect own = RectOf(*widget);
            for (const auto& [leaf, rect] : leaves_) {
                if (leaf == widget.get() || IsAncestor(leaf, widget.get()) || IsAncestor(widget.get(), leaf)) continue;
                if (Inside(own, rect)) continue; // drawn on it, as on a frame or a panel
                const PixelRect occupied = Occupied(*leaf, rect, texts);
                if (!occupied.Empty() && Overlap(seen, occupied))
                    Add(who + "runs into " + PathOf(*leaf) + " at " + Px(occupied));
            }
            for (const PaintedItem* p : pictures)
                if (p->widget.lock() == widget && Overlap(seen, p->room) && !Inside(t->room, p->room))
                    Add(who + "runs over a picture at " + Px(p->room));
        }
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j) {
                auto a = texts[i]->widget.lock(), b = texts[j]->widget.lock();
                if (a == b || IsAncestor(a.get(), b.get()) || IsAncestor(b.get(), a.get())) continue;
                if (!Overlap(Seen(*texts[i]), Seen(*texts[j]))) continue;
                Add(where + PathOf(*a) + " \"" + texts[i]->text + "\" and " + PathOf(*b) + " \"" + texts[j]->text +
                    "\" overlap");
            }
    }

    // Widgets that show names and values (of icons, layers, files, themes): only they may shorten a text.
    static bool ShowsData(const std::string& kind) {
        static const std::set<std::string> kinds{"cwVListNew", "cwTree", "cwDropDownList", "cwDropDown",
                                                 "cwFileList", "cwDirList", "cwStatusBar", "cwTextBox"};
        return kinds.count(kind) > 0;
    }

    // Where a text's glyphs are seen.
    static PixelRect Seen(const PaintedItem& t) { return t.ink.Intersected(t.visible); }

    // What a control covers of its rectangle: a label without frame or face only its text; an option or
    // check box its mark and its text; anything else all of it.
    static PixelRect Occupied(WidgetCore& w, const PixelRect& rect, const std::vector<const PaintedItem*>& texts) {
        PixelRect inks;
        bool any = false;
        for (const PaintedItem* t : texts)
            if (t->widget.lock().get() == &w) {
                inks = any ? inks.United(Seen(*t)) : Seen(*t);
                any = true;
            }
        auto owner = w.OwnerObject();
        // A picture shown disabled is a backdrop (the start-up merge's logo under the product name).
        if (owner && owner->TypeName() == "cwImage" && !w.Enabled()) return {};
        if (auto* label = dynamic_cast<cwLabel*>(owner.get()); label && w.BackColor() == -1 && !label->Border())
            return any ? inks : PixelRect{};
        if (auto* button = dynamic_cast<cwButton*>(owner.get());
            button && (button->ButtonStyle() == 2 || button->ButtonStyle() == 4) && any)
            return {rect.x0, rect.y0, inks.x1, rect.y1};
        return rect;
    }

    void CheckWorkArea(FormWindow& window, const std::string& where) {
        auto m = WidgetEngine::Instance().Monitors().FromPoint(window.Left() + window.Width() / 2,
                                                              window.Top() + window.Height() / 2);
        if (!m) return;
        const PixelRect work{double(m->WorkLeft), double(m->WorkTop), double(m->WorkRight), double(m->WorkBottom)};
        double x = 0, y = 0;
        window.ClientScreenOrigin(x, y);
        const PixelRect client = PixelRect::FromSize(x, y, window.InnerWidth(), window.InnerHeight());
        if (!Inside(client, work)) Add(where + "lies outside the work area: " + Px(client) + " in " + Px(work));
    }

    // Every shown control inside its parent (and so inside the window).
    void CheckControls(WidgetCore& w, const PixelRect& parent, const std::string& where) {
        CheckLabels(w, where);
        for (auto& child : w.Widgets().Items()) {
            WidgetCore& c = child->Widget();
            if (!c.Visible() || c.Width() <= 0 || c.Height() <= 0) continue;
            const PixelRect r = RectOf(c);
            if (PlacedApart(w, c, r, parent)) {
                if (c.DragMovable() && !Inside(r, parent)) CheckDrawnWithin(c, r, parent, where);
                continue;
            }
            if (!Inside(r, parent)) {
                Add(where + PathOf(c) + " " + Px(r) + " lies outside its parent " + Px(parent));
                continue; // its children are outside as well
            }
            if (!HasShownChild(c)) leaves_.emplace_back(&c, r);
            CheckControls(c, r, where);
        }
    }

    // Controls that may reach past their parent by design (what they show of it is still checked as
    // text): one the user drags into place; the content of a scrolled area, larger than the area and
    // beginning at or before its start; the sliders a folded colour editor keeps below its one row.
    static bool PlacedApart(WidgetCore& parent, WidgetCore& child, const PixelRect& r, const PixelRect& p) {
        if (child.DragMovable()) return true;
        if ((r.Width() > p.Width() + Slack || r.Height() > p.Height() + Slack) && r.x0 <= p.x0 + Slack &&
            r.y0 <= p.y0 + Slack)
            return true;
        auto owner = parent.OwnerObject();
        return owner && owner->TypeName() == "cwColorAdjust" && r.y0 >= p.y1 - Slack;
    }

    // A shown label whose control (the next control right of it on its row) is hidden, with nothing
    // shown in the control's place: the label names what is not there.
    void CheckLabels(WidgetCore& parent, const std::string& where) {
        constexpr double Reach = 20; // units past the label's box where its control may begin
        const auto items = parent.Widgets().Items();
        auto sameRow = [](const WidgetCore& a, const WidgetCore& b) {
            const double overlap = std::min(a.Top() + a.Height(), b.Top() + b.Height()) - std::max(a.Top(), b.Top());
            return overlap >= std::min(a.Height(), b.Height()) / 2;
        };
        for (auto& item : items) {
            auto* label = dynamic_cast<cwLabel*>(item.get());
            WidgetCore& l = item->Widget();
            if (!label || label->Caption().empty() || !l.Visible() || l.Width() <= 0) continue;
            WidgetCore* control = nullptr;
            for (auto& other : items) {
                WidgetCore& c = other->Widget();
                if (&c == &l || dynamic_cast<cwLabel*>(other.get()) || c.Width() <= 0 || !sameRow(l, c)) continue;
                if (c.Left() <= l.Left() || c.Left() > l.Left() + l.Width() + Reach) continue;
                if (!control || c.Left() < control->Left()) control = &c;
            }
            if (!control || control->Visible()) continue;
            bool replaced = false;
            for (auto& other : items) {
                WidgetCore& c = other->Widget();
                replaced = replaced || (&c != &l && c.Visible() && c.Width() > 0 && sameRow(*control, c) &&
                                        c.Left() < control->Left() + control->Width() &&
                                        control->Left() < c.Left() + c.Width());
            }
            if (!replaced)
                Add(where + PathOf(l) + " \"" + label->Caption() + "\" shows without its control " + PathOf(*control));
        }
    }

    // A control that lies past its parent (one the user drags) draws nothing up to the parent's edge
    // where it crosses it: there the engine would cut its drawing off. The strip just inside that edge
    // is compared with the control hidden and shown.
    void CheckDrawnWithin(WidgetCore& c, const PixelRect& r, const PixelRect& parent, const std::string& where) {
        constexpr double Strip = 3; // pixels
        const PixelRect span = r.Intersected(parent);
        if (span.Empty()) return;
        std::vector<PixelRect> strips;
        if (r.x1 > parent.x1 + Slack) strips.push_back({parent.x1 - Strip, span.y0, parent.x1, span.y1});
        if (r.y1 > parent.y1 + Slack) strips.push_back({span.x0, parent.y1 - Strip, span.x1, parent.y1});
        if (r.x0 < parent.x0 - Slack) strips.push_back({parent.x0, span.y0, parent.x0 + Strip, span.y1});
        if (r.y0 < parent.y0 - Slack) strips.push_back({span.x0, parent.y0, span.x1, parent.y0 + Strip});
        auto pixels = [&] {
            auto shot = headless::Capture(*window_);
            std::vector<uint32_t> out;
            PixelView2D<uint32_t> v;
            if (!shot->BindPixels2D(v)) return out;
            for (const PixelRect& s : strips)
                for (int y = std::max(0, int(s.y0)); y < std::min(shot->Height(), int(s.y1)); ++y)
                    for (int x = std::max(0, int(s.x0)); x < std::min(shot->Width(), int(s.x1)); ++x)
                        out.push_back(v(x, y));
            shot->ReleasePixels2D(v);
            return out;
        };
        const auto shown = pixels();
        c.Visible(false);
        const auto hidden = pixels();
        c.Visible(true);
        headless::Capture(*window_);
        if (shown != hidden)
            Add(where + PathOf(c) + " " + Px(r) + " is drawn up to the edge of its parent " + Px(parent) +
                ", which cuts it off");
    }

    static bool HasShownChild(WidgetCore& w) {
        for (auto& child : w.Widgets().Items())
            if (child->Widget().Visible() && child->Widget().Width() > 0 && child->Widget().Height() > 0) return true;
        return false;
    }

    void SaveShot(FormWindow& window, const std::string& what) {
        const char* dir = std::getenv("PV_FIT_SHOTS");
        if (!dir || !*dir) return;
        std::string name = context + " " + what + " " + window.Caption();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        fs::create_directories(dir);
        headless::SaveScreenshot(window, std::string(dir) + "/" + name + ".png");
    }

    std::set<std::string> seen_;
    bool messageBox_ = false;
    FormWindow* window_ = nullptr; // the window looked at
    // The shown controls without shown children, where they lie.
    std::vector<std::pair<WidgetCore*, PixelRect>> leaves_;
};

} // namespace fit
