#pragma once
// What the layer editors of the modal tool dialog share: the layer they change live, the copy that
// Cancel and the change test use, the loading flag, their value lists, Ok and Cancel.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cConfig;
class cDesign;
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
    cDesign& Design;                                  // the layers around it (clip sources, back-links)
    std::shared_ptr<KeyedCollection> CandidateLayers; // background or clip-source candidates (layer clones)
    std::shared_ptr<SvgRenderer> Renderer;            // draws the image rows
    std::function<int32_t()> LastShiftState;          // modifier keys held (2: Ctrl alone)
    std::function<std::shared_ptr<ColorSelectionPanel>()> NewColorSelection; // the colour dialog's panel
    // The fill options: key the compositing operator, item its name (the fill-option popup).
    std::shared_ptr<KeyedCollection> FillOptionNames = nullptr;
    // The built-in shapes keyed by image ID (the shape picker).
    std::shared_ptr<KeyedCollection> ShapeLibrary = nullptr;
    // The program's message box: style 0 Ok, 4 Yes and No; answers 1 Ok, 6 Yes, 7 No. A remember key
    // names the settings flag that silences the question (its answer is then Yes).
    std::function<int(const std::string& title, const std::string& message, int style,
                      const std::string& rememberKey)>
        ShowMsgBox = nullptr;
    // The system's screen fonts; empty: the fonts the graphics library knows.
    std::function<std::vector<std::string>()> ScreenFonts = nullptr;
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
// A list of image rows: 40 units high, the names in dark text.
void MakeImageRowList(cwVListNew& list);
// The layer held in a collection of layers at that position; nullptr for anything else.
std::shared_ptr<cSVGItem> LayerAt(const KeyedCollection& layers, int index);
// Candidate layers are listed under their design key; copies share it, so a further layer of a key is
// listed under the key with its identity appended. CandidateKey gives the design key back.
void AddCandidateLayer(KeyedCollection& candidates, const cSVGItem& layer, const std::string& key);
std::string CandidateKey(std::string_view listedKey);

// Sets a flag for its lifetime: while the loading (or placing) flag is set, the change handlers of
// the controls write nothing.
struct Loading {
    explicit Loading(bool& flag) : f(flag) { f = true; }
    ~Loading() { f = false; }
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;
    bool& f;
};

// Whether a bubbling event reports the Escape key released in a child.
bool EscapeReleased(std::string_view eventName, const EventParams& P);

// The widget's back colour at its alpha over the area; nothing for the colour -1 (none).
void PaintBackColour(const WidgetCore& w, DrawingContext& CC, double dx, double dy);

// The look every editor body and popup body shares: its back colour (none for -1) and a redraw when
// the pointer enters or leaves it.
class cwBodyWidget : public WidgetOwner {
  public:
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

  protected:
    // The source text of a trapped handler: the class name, ":" and the handler's name.
    std::string Source(std::string_view handler) const { return TypeName() + ":" + std::string(handler); }
};

// Every dialog body of the editors: the layer it works on with the copy taken when it opened, the
// loading flag, the children it builds, Ok and Cancel.
class cwEditorBody : public cwBodyWidget {
  public:
    ~cwEditorBody() override;

    virtual void btnOk_Click() = 0;
    virtual void btnCancel_Click() = 0;

    // The copy taken when the editor opened; nullptr before or without a current layer.
    const std::shared_ptr<cSVGItem>& SavedItem() const { return saved_; }

  protected:
    explicit cwEditorBody(EditorContext ctx);

    // The layer the editor changes; raises 91 when there is none.
    cSVGItem& Layer() const;
    const cSVGItem& Saved() const;
    // The opening's first steps: false when there is no current layer, otherwise the copy is taken.
    bool TakeCopy();
    bool HasCopy() const { return saved_ && ctx_.CurrentLayer; }
    void CloseDialog();
    // The question before a clip is deleted (silenced by the MsgDelClip flag): true for Yes.
    bool ConfirmClipDeletion() const;
    // The layer put back whole as the copy holds it (colour, filter, bag, drawing).
    void PutBackLayer();
    // The whole bag back as the copy has it.
    void RestoreBag();

    // --- building the children (positions in widget units) ---
    std::shared_ptr<cwLabel> AddLabel(std::string_view key, const std::string& caption, const EditorBox& box);
    std::shared_ptr<cwButton> AddButton(std::string_view key, const std::string& caption,
                                        const EditorBox& box, std::function<void()> onClick);
    // A spin box over NumberList(from, to); returns its data source, whose Move reaches `onMove`.
    std::shared_ptr<DataSource> AddSpinBox(std::shared_ptr<cwUpDown>& spin, std::string_view key,
                                           const EditorBox& box, int32_t from, int32_t to,
                                           std::function<void(int)> onMove);
    // Ok at (left, top) and Cancel 10 units to its right.
    void AddOkCancel(double left, double top);

    // Row Index of an image list, drawn from the layer at that position of items.
    void DrawLayerRow(const cwVListNew& list, const std::shared_ptr<KeyedCollection>& items, int Index,
                      DrawingContext& CC, double dx, double dy) const;
    // A click on a list of the CandidateLayers: with Ctrl alone held the choice is cleared first (the
    // list then raises Click again). Nothing while loading, otherwise the chosen row's key ("" for none).
    std::optional<std::string> ChosenCandidate(cwVListNew& list);
    // The identity of the layer of the list's row (cSVGItem::LayerUid; 0 for none): the key alone may
    // name several layers.
    uint64_t ChosenCandidateUid(cwVListNew& list) const;

    // Shows the colour selection panel in a second modal dialog at the button's screen place moved by
    // (dx, dy), starting from the button's back colour; every colour picked reaches `picked`. Returns
    // when the dialog has closed.
    void ShowColorSelection(cwButton& button, const std::string& caption, double dx, double dy,
                            bool showEmptyButton, std::function<void(int32_t)> picked);

    EditorContext ctx_;
    std::shared_ptr<cSVGItem> saved_;
    bool loading_ = false;
    std::vector<ScopedConnection> conns_;
    std::shared_ptr<cwButton> btnOk_, btnCancel_;
    std::shared_ptr<ColorSelectionPanel> colorSelection_; // while the colour dialog is open
};

// The editors under the design view's editor contract: Init, IsSettingsChanged, Changed; Ok stores the
// defaults of the kind, Cancel puts the layer back.
class cwEffectEditor : public cwEditorBody {
  public:
    // Takes the copy of the current layer and shows its values; nothing without a current layer.
    virtual void Init() = 0;
    // One of the keys this editor edits differs between the current layer and the copy.
    virtual bool IsSettingsChanged() const = 0;
    // Raised after every change the editor made to the layer.
    Event<> Changed;

    // Ok stores the layer's settings as the default of the next effect of the kind and closes;
    // Cancel puts the layer back as it was at Init and closes.
    void btnOk_Click() override;
    void btnCancel_Click() override;
    virtual void StoreDefaults() = 0;
    // What Cancel does after the layer is put back (its drawing made anew, other layers it reached).
    virtual void RestoreLayer() = 0;

    // A transparency row chosen (not while loading): the row's number becomes the layer's Opacity.
    void DropDnOpacity_Click();
    cwDropDownList& DropDnOpacity() const { return *dropDnOpacity_; }

  protected:
    using cwEditorBody::cwEditorBody;

    // Rebuilds the layer's picture from its settings, then raises Changed.
    virtual void RefreshItem();
    // The layer's whole bag as the stored default of its kind, saved at once.
    void StoreBagIn(void (cConfig::*setting)(const std::string&));
    // A spin box's new row: its value into one key of the layer, then the refresh step. Not while
    // loading, unless the editor writes the shown row back while it loads (blur and glow do).
    void WriteRow(int row, const DataSource& ds, void (cSVGItem::*let)(double),
                  bool evenWhileLoading = false);
    // The transparency drop-down "DropDnOpacity".
    void AddTransparencyList(const EditorBox& box);
    // Shows the opacity's row in the transparency list (only 100, 95 ... 5 have one).
    void SelectOpacityRow(double opacity);

    std::shared_ptr<cwDropDownList> dropDnOpacity_;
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
