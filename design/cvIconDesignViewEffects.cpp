// The effect-layer and clipping commands: each gives the selected layer an effect or a clip and opens
// the matching editor. New effect layers and clips start from the settings the user last confirmed in
// that editor.
#include <algorithm>
#include <array>
#include <string_view>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "data/cConfig.h"
#include "design/DesignLayerKeys.h"
#include "design/DesignPointer.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "effects/cwClipForm.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modLayerFunctions.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

constexpr int32_t FillOver = 2;
constexpr int32_t Black = 0;

// The starting values of a new effect layer when the user has confirmed none yet.
constexpr double GlowLineWidth = 3, GlowBlur = 3, GlowOpacity = 100;
constexpr double MirrorHeight = 40, MirrorOffsetY = 4, MirrorOpacity1 = 70, MirrorOpacity2 = 1;
constexpr double MirrorHeightSpare = 15; // the stored mirror's height: 100 - the symbol's zoom + this
constexpr double WallOpacity = 20, WallOffsetX = 7, WallOffsetY = -7;
constexpr double LongShadowOpacity = 30, OpaqueOpacity = 100;

// A stored default counts only when it is a JSON object text.
bool IsStored(const std::string& text) {
    return !text.empty() && text.front() == '{';
}

// The stored text read as a layer's bag, so that a missing key gives the property's default.
std::shared_ptr<const cSVGItem> Defaults(const std::string& text) {
    auto scratch = std::make_shared<cSVGItem>();
    if (IsStored(text)) scratch->Settings(text);
    return scratch;
}

std::shared_ptr<cSVGItem> NewEffectLayer(const Variant& id, const Bytes& bytes, const std::string& name,
                                         std::shared_ptr<cColorItem> colour, int32_t filter) {
    auto layer = std::make_shared<cSVGItem>();
    layer->Init(id, bytes, name, colour, true, filter, FillOver, "", false, nullptr);
    return layer;
}

std::shared_ptr<cColorItem> ColourOf(int32_t colour) {
    auto item = std::make_shared<cColorItem>();
    item->Color(colour);
    return item;
}

// The symbol's place with an anchor turned into free offsets.
void FreePlaceOf(const cSVGItem& symbol, double& offsetX, double& offsetY) {
    auto place = symbol.Clone(false);
    double dx, dy, distX, distY;
    place->CalcOffSet(0, 0, dx, dy, distX, distY);
    offsetX = place->OffSetx();
    offsetY = place->OffSetY();
}

void CopyText(cSVGItem& to, const cSVGItem& symbol) {
    if (symbol.TextContent().empty()) return;
    to.TextContent(symbol.TextContent());
    to.TextFontBold(symbol.TextFontBold());
    to.TextFontSize(symbol.TextFontSize());
}

// ---- the four kinds: the layer as it starts ----

std::shared_ptr<cSVGItem> NewGlow(const cSVGItem& symbol, const std::string&, const cConfig& config) {
    const std::string stored = config.GlowSettings();
    const auto defaults = Defaults(stored);
    auto glow = NewEffectLayer(symbol.ID(), symbol.SvgBytesRef(), "Glow", ColourOf(defaults->EffGlowColor()),
                               FilterMode::SingleColour);
    glow->Angle(symbol.Angle());
    glow->ZoomPercent(symbol.ZoomPercent());
    glow->Style(symbol.Style());
    glow->Theme(symbol.Theme());
    CopyText(*glow, symbol);
    double x, y;
    FreePlaceOf(symbol, x, y);
    glow->OffSetx(x);
    glow->OffSetY(y);
    if (IsStored(stored)) {
        glow->EffBlur(defaults->EffBlur());
        glow->Opacity(defaults->Opacity());
    } else {
        glow->EffLineWidth(GlowLineWidth);
        glow->EffBlur(GlowBlur);
        glow->Opacity(GlowOpacity);
    }
    return glow;
}

std::shared_ptr<cSVGItem> NewMirroring(const cSVGItem& symbol, const std::string&, const cConfig& config) {
    const std::string stored = config.ReflectSettings();
    auto mirror = NewEffectLayer(symbol.ID(), symbol.SvgBytesRef(), "Mirroring", symbol.ColorItem()->Clone(),
                                 symbol.Filter());
    mirror->ZoomPercent(symbol.ZoomPercent());
    mirror->Style(symbol.Style());
    mirror->Theme(symbol.Theme());
    if (IsStored(stored)) {
        const auto defaults = Defaults(stored);
        mirror->EffOffsetY(defaults->EffOffsetY());
        mirror->EffOpacity1(defaults->EffOpacity1());
        mirror->EffOpacity2(defaults->EffOpacity2());
        mirror->EffHeightPerc(
            std::max(OpaqueOpacity - symbol.ZoomPercent() + MirrorHeightSpare, MirrorHeight));
    } else {
        mirror->EffHeightPerc(MirrorHeight);
        mirror->EffOffsetY(MirrorOffsetY);
        mirror->EffOpacity1(MirrorOpacity1);
        mirror->EffOpacity2(MirrorOpacity2);
    }
    return mirror;
}

std::shared_ptr<cSVGItem> NewWallShadow(const cSVGItem& symbol, const std::string&, const cConfig& config) {
    const std::string stored = config.WSSettings();
    auto wall = NewEffectLayer(symbol.ID(), symbol.SvgBytesRef(), "Wall Shadow", ColourOf(Black),
                               FilterMode::SingleColour);
    wall->Angle(symbol.Angle());
    wall->ZoomPercent(symbol.ZoomPercent());
    CopyText(*wall, symbol);
    if (IsStored(stored)) {
        const auto defaults = Defaults(stored);
        wall->Opacity(defaults->Opacity());
        wall->EffOffsetX(defaults->EffOffsetX());
        wall->EffOffsetY(defaults->EffOffsetY());
        wall->EffBlur(defaults->EffBlur());
    } else {
        wall->Opacity(WallOpacity);
        wall->EffOffsetX(WallOffsetX);
        wall->EffOffsetY(WallOffsetY);
    }
    double x, y;
    FreePlaceOf(symbol, x, y);
    wall->OffSetx(wall->ZoomPercent() * wall->EffOffsetX() / 100 + x);
    wall->OffSetY(wall->ZoomPercent() * wall->EffOffsetY() / 100 + y);
    return wall;
}

std::shared_ptr<cSVGItem> NewLongShadow(const cSVGItem&, const std::string& key, const cConfig& config) {
    const std::string stored = config.LSSettings();
    auto shadow = NewEffectLayer(Variant(key), Bytes(), "Long Shadow", nullptr, FilterMode::Unchanged);
    if (IsStored(stored)) {
        const auto defaults = Defaults(stored);
        shadow->LSAngle(defaults->LSAngle());
        shadow->LSGradient(defaults->LSGradient());
        // A fully opaque long shadow would hide what it falls on.
        shadow->Opacity(defaults->Opacity() == OpaqueOpacity ? LongShadowOpacity : defaults->Opacity());
    } else {
        shadow->Opacity(LongShadowOpacity);
    }
    return shadow;
}

struct EffectKind {
    int32_t Type;
    const char* Word; // of the key and the friendly name
    const char* ToolWindow;
    // The layer as it starts, for the symbol, under its new key.
    std::shared_ptr<cSVGItem> (*New)(const cSVGItem& symbol, const std::string& key, const cConfig& config);
    bool Regenerated; // built from its symbol before it is inserted
};
// By the effects menu's entry, which is also the editor's tool window key.
constexpr std::array<EffectKind, 4> kEffectKinds = {{
    {EffType::Glow, "Glow", "Glow", NewGlow, false},
    // Its editor loads without writing back, so the mirror image is built here.
    {EffType::Mirroring, "Mirroring", "Mirroring", NewMirroring, true},
    {EffType::WallShadow, "Wall Shadow", "WallShadow", NewWallShadow, true},
    {EffType::LongShadow, "Long Shadow", "ShadowLong", NewLongShadow, true},
}};

const EffectKind* KindOf(int32_t type) {
    for (const EffectKind& k : kEffectKinds)
        if (k.Type == type) return &k;
    return nullptr;
}

const EffectKind* KindOf(std::string_view menuEntry) {
    for (const EffectKind& k : kEffectKinds)
        if (k.ToolWindow == menuEntry) return &k;
    return nullptr;
}


} // namespace

void cvIconDesignView::AddEffectLayer(int32_t Type) {
    const EffectKind* found = KindOf(Type);
    const int32_t row = SelectedRow();
    if (!found || row < 0) return;
    const EffectKind& kind = *found;
    const std::string symbolKey = design_.KeyAt(row);
    const auto symbol = design_.LayerAt(row);

    // A layer keeps one effect layer: the one it has is selected, and opened when it is of this kind.
    if (const int32_t present = design_.EffectIndexOf(*symbol); present >= 0) {
        vlstLayers->ListIndex(present);
        if (design_.LayerAt(present)->EffType() == kind.Type) ShowToolWindow(kind.ToolWindow);
        return;
    }

    const std::string key = LayerKeys::NewKey(design_, kind.Word);
    auto effect = kind.New(*design_.LayerAt(row), key, Config());
    effect->EffSymbolKey(symbolKey);
    effect->EffSymbolUid(symbol->LayerUid());
    effect->EffType(kind.Type);
    if (kind.Regenerated) effect->SettingsRefresh();

    // Directly beneath its symbol.
    const int32_t effectRow = design_.AddLayer(effect->Clone(false), key, row + 1);
    vlstLayers->ListCount(design_.LayerCount());
    if (kind.Type == EffType::LongShadow) {
        vlstLayers->ListIndex(effectRow);
        Refresh();
    } else {
        Refresh();
        vlstLayers->ListIndex(effectRow);
        if (kind.Type == EffType::Glow) vlstLayers_Click();
    }
    HistoryPending(true);
    ShowToolWindow(kind.ToolWindow);
}

void cvIconDesignView::AddGlowEffect() {
    AddEffectLayer(EffType::Glow);
}
void cvIconDesignView::AddMirroringEffect() {
    AddEffectLayer(EffType::Mirroring);
}
void cvIconDesignView::AddWallShadowEffect() {
    AddEffectLayer(EffType::WallShadow);
}
void cvIconDesignView::AddLongShadowEffect() {
    AddEffectLayer(EffType::LongShadow);
}

void cvIconDesignView::RunEffectsMenuEntry(const std::string& EntryKey) {
    const int32_t row = SelectedRow();
    if (row < 0 || !design_.CurrentLayer()) return;
    if (EntryKey == "Blur") {
        ApplyBlurEffect();
        return;
    }
    const EffectKind* kind = KindOf(std::string_view(EntryKey));
    if (!kind) return;
    // Another effect replaces the one the layer has. The layer's row moves up when its old effect lay
    // above it: the new effect is made for the layer, not for what is now at its row.
    const auto layer = design_.LayerAt(row);
    design_.DeleteEffectItems(*layer, false);
    vlstLayers->ListCount(design_.LayerCount());
    if (const int32_t moved = design_.IndexOf(layer.get()); moved != row) vlstLayers->ListIndex(moved);
    AddEffectLayer(kind->Type);
}

bool cvIconDesignView::CommandsBlocked() const {
    return !design_.CurrentLayer() || IsUpdating || SuspendHistory();
}

void cvIconDesignView::ApplyBlurEffect() {
    if (CommandsBlocked() || SelectedRow() < 0) return;
    const std::string stored = Config().BlurSettings();
    if (IsStored(stored))
        design_.Edit(design_.CurrentLayer(), [&](cSVGItem& l) { l.EffBlur(Defaults(stored)->EffBlur()); });
    HistoryPending(true);
    ShowToolWindow("Blur");
}

void cvIconDesignView::ToggleOutline() {
    if (CommandsBlocked()) return;
    cSVGItem& layer = *design_.CurrentLayer();
    cwToolBarItem* item = CommandItem("Line");
    const bool on = item && item->Checked();
    if (item) {
        if (auto theme = WidgetEngine::Instance().Theme())
            item->Widget().SelectionColor(theme->GetThemeColor(0));
    }
    {
        // Tracing the outline takes a while.
        DesignPointer::WaitCursor wait(on && app_.fMain ? app_.fMain->Form.get() : nullptr);
        design_.Edit(layer, [&](cSVGItem& l) {
            l.EffIsLine(on);
            if (on) {
                const std::string stored = Config().LineSettings();
                if (IsStored(stored)) {
                    const auto defaults = Defaults(stored);
                    l.EffLineWidth(defaults->EffLineWidth());
                    l.EffIsDash(defaults->EffIsDash());
                    l.EffDashValue1(defaults->EffDashValue1());
                    l.EffDashValue2(defaults->EffDashValue2());
                }
                l.SettingsRefresh();
            } else {
                // Back to the drawing of its source, coloured again.
                l.ResetSVGBYtes();
                l.ColorItem(*l.ColorItem()->Clone());
            }
        });
    }
    SetLayersToolbarStates();
    FocusCanvas();
    SelectedLayerEdited(true);
}

void cvIconDesignView::EndFormClip(cSVGItem& layer) {
    design_.Edit(layer, [](cSVGItem& l) { l.ClipExists(false); });
    if (cwToolBarItem* item = CommandItem("ClipWithForm")) item->Checked(false);
    if (ClipForm) ClipForm->Widget().Visible(false);
}

void cvIconDesignView::StartClipWithIcon() {
    if (CommandsBlocked()) return;
    cSVGItem& layer = *design_.CurrentLayer();
    if (layer.ClipExists()) {
        EndFormClip(layer);
        // A glow or wall shadow draws its symbol's form clip: built anew, it takes that clip again. Its
        // own effect layers drew the form clip as well; the state the editor stores holds them anew.
        design_.Edit(layer, {}, {.Redraw = layer.EffType() != EffType::None});
    }
    const std::string stored = Config().ClipIconSettings();
    if (IsStored(stored))
        design_.Edit(layer, [&](cSVGItem& l) { l.ClipIOffset(Defaults(stored)->ClipIOffset()); });
    ShowToolWindow("ClipWithIcon");
}

void cvIconDesignView::ShowClipFrame() {
    if (!ClipForm) return;
    ClipForm->Init();
    ClipForm->Widget().Visible(true);
}

void cvIconDesignView::ToggleClipWithForm() {
    const auto current = design_.CurrentLayer();
    if (!current) return;
    cSVGItem& layer = *current;
    // A clip by another layer's outline ends on both sides.
    design_.EndIconClip(layer);
    cwToolBarItem* item = CommandItem("ClipWithForm");
    if (!item || !item->Checked()) {
        if (ClipForm) ClipForm->Widget().Visible(false);
        return;
    }
    design_.Edit(layer, [](cSVGItem& l) { l.ClipVisible(true); });
    FocusLayerListPanel();
    if (layer.ClipExists()) {
        ShowClipFrame();
        FocusCanvas();
        if (ClipForm) ClipForm->Widget().SetFocus();
        return;
    }
    const std::string stored = Config().ClipSettings();
    design_.Edit(layer, [&](cSVGItem& l) {
        l.ClipExists(true);
        if (IsStored(stored)) modFunctions::CopyClipForm(l, *Defaults(stored));
    });
    ShowClipFrame();
    HistoryPending(true);
    ShowToolWindow("ClipWithForm");
    FocusLayerListPanel();
    FocusCanvas();
}

} // namespace pv
