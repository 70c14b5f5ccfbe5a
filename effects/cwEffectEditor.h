#pragma once
// What the layer editors of the modal tool dialog share: the layer they change live, the copy that
// Cancel and the change test use, the loading flag, their value lists, Ok and Cancel.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cConfig;
class cSVGItem;
class cwButton;
class cwDropDownList;
class cwLabel;
class cwUpDown;
class cwVListNew;
class ColorSelectionPanel;
class DataSource;
class KeyedCollection;
class SvgRenderer;

// What an editor works on and with. The design view fills it for every opening.
struct EditorContext {
    std::shared_ptr<cSVGItem> CurrentLayer;           // nullptr: no layer is selected
    cConfig& Config;                                  // Ok stores the defaults here and saves them
    std::shared_ptr<KeyedCollection> CandidateLayers; // the shadow editors' backgrounds (layer clones)
    std::shared_ptr<SvgRenderer> Renderer;            // draws the background rows
    std::function<int32_t()> LastShiftState;          // modifier keys held (2: Ctrl alone)
    std::function<std::shared_ptr<ColorSelectionPanel>()> NewColorSelection; // the glow's colour dialog
};

// A child's place in widget units: left, top, width, height.
struct EditorBox {
    double l, t, w, h;
};

// Whole numbers from `from` down to `to`, each under its decimal text: the rows of a spin box, so
// that its upward arrow raises the value.
std::shared_ptr<KeyedCollection> NumberList(int32_t from, int32_t to);
// The transparency rows "100", "95" ... "5", each text under the key of the same text.
std::shared_ptr<KeyedCollection> TransparencyList();
// The key of the row of a stored value: the nearest whole number (a half to the even one).
std::string NearestKey(double value);

// One row of a list of layers or library images: the image in the box 4, 4, 32 x 32 and the friendly
// name right-aligned on one line, in the list's font.
void DrawImageRow(DrawingContext& CC, const WidgetCore& list, SvgRenderer& renderer, const cSVGItem& item,
                  double dx, double dy);

class cwEffectEditor : public WidgetOwner {
  public:
    ~cwEffectEditor() override;

    // Takes the copy of the current layer and shows its values; nothing without a current layer.
    virtual void Init() = 0;
    // One of the keys this editor edits differs between the current layer and the copy.
    virtual bool IsSettingsChanged() const = 0;
    // Raised after every change the editor made to the layer.
    Event<> Changed;

    // Ok stores the layer's settings as the default of the next effect of the kind and closes;
    // Cancel puts the layer back as it was at Init and closes.
    void btnOk_Click();
    void btnCancel_Click();
    virtual void StoreDefaults() = 0;
    virtual void RestoreLayer() = 0;

    // A transparency row chosen (not while loading): the row's number becomes the layer's Opacity.
    void DropDnOpacity_Click();
    cwDropDownList& DropDnOpacity() const { return *dropDnOpacity_; }

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

    // The copy Init took; nullptr before Init or without a current layer.
    const std::shared_ptr<cSVGItem>& SavedItem() const { return saved_; }

  protected:
    explicit cwEffectEditor(EditorContext ctx);

    // The layer the editor changes; raises 91 when there is none.
    cSVGItem& Layer() const;
    const cSVGItem& Saved() const;
    // Init's first steps: false when there is no current layer, otherwise the copy is taken.
    bool TakeCopy();
    bool HasCopy() const { return saved_ && ctx_.CurrentLayer; }
    std::string Source(std::string_view handler) const { return TypeName() + ":" + std::string(handler); }
    void CloseDialog();
    // Rebuilds the layer's picture from its settings, then raises Changed.
    virtual void RefreshItem();
    // Puts these bag keys back as the copy has them: its value, or no key when the copy has none.
    void RestoreKeys(std::initializer_list<std::string_view> keys);
    // The whole bag back as the copy has it.
    void RestoreBag();
    // The layer's whole bag as the stored default of its kind, saved at once.
    void StoreBagIn(void (cConfig::*setting)(const std::string&));
    // A spin box's new row: its value into one key of the layer, then the refresh step. Not while
    // loading, unless the editor writes the shown row back while it loads (blur and glow do).
    void WriteRow(int row, const DataSource& ds, void (cSVGItem::*let)(double),
                  bool evenWhileLoading = false);

    // --- building the children (positions in widget units) ---
    std::shared_ptr<cwLabel> AddLabel(std::string_view key, const std::string& caption, const EditorBox& box);
    // A spin box over NumberList(from, to); returns its data source, whose Move reaches `onMove`.
    std::shared_ptr<DataSource> AddSpinBox(std::shared_ptr<cwUpDown>& spin, std::string_view key,
                                           const EditorBox& box, int32_t from, int32_t to,
                                           std::function<void(int)> onMove);
    // The transparency drop-down "DropDnOpacity".
    void AddTransparencyList(const EditorBox& box);
    // Ok at (left, top) and Cancel 10 units to its right.
    void AddOkCancel(double left, double top);
    // Shows the opacity's row in the transparency list (only 100, 95 ... 5 have one).
    void SelectOpacityRow(double opacity);

    EditorContext ctx_;
    std::shared_ptr<cSVGItem> saved_;
    bool loading_ = false;
    std::vector<ScopedConnection> conns_;
    std::shared_ptr<cwButton> btnOk_, btnCancel_;
    std::shared_ptr<cwDropDownList> dropDnOpacity_;

    // Sets the loading flag for its lifetime.
    struct Loading {
        explicit Loading(bool& flag) : f(flag) { f = true; }
        ~Loading() { f = false; }
        Loading(const Loading&) = delete;
        Loading& operator=(const Loading&) = delete;
        bool& f;
    };
};

// The two shadow editors: besides their own controls, a list of the candidate backgrounds (one
// image row per item of CandidateLayers) whose row sets the effect layer's EffBGKey.
class cwShadowEditor : public cwEffectEditor {
  public:
    // A row chosen or ListIndex set: the row's key becomes EffBGKey ("" for none); a click with Ctrl
    // alone held clears the choice.
    void vlstBg_Click();
    void vlstBg_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    cwVListNew& BackgroundList() const { return *vlstBg_; }

  protected:
    using cwEffectEditor::cwEffectEditor;
    // The list holds as many rows as CandidateLayers has items now.
    void AddBackgroundList(const EditorBox& box);
    // Init's step: the row of the layer's EffBGKey, or none.
    void ShowBackground();
    void ChooseBackground();

    std::shared_ptr<cwVListNew> vlstBg_;
};

} // namespace pv
