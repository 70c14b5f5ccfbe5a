#pragma once
// The clip-with-icon editor: the current layer is drawn only outside the grown outline of a visible
// image layer in front of it (the source), placed like the source. The editor sets the source's key
// and the growth; the layer model traces the outline. Ok links the source back to the clipped layer.
#include <cstdint>
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwClipWithIcon : public cwEffectEditor {
  public:
    static constexpr const char* CaptionKey = "ClipWithIcon";
    static constexpr double DialogWidth = 275, DialogHeight = 240;

    // The candidates go into the context's CandidateLayers; the links go to layers of its Design.
    explicit cwClipWithIcon(EditorContext ctx);
    std::string TypeName() const override { return "cwClipWithIcon"; }

    // LayerIndex: the current layer's position in the design. Lists the candidate sources in front of
    // it and shows the layer's offset; no row is selected.
    void Init(int32_t LayerIndex);
    // The same at the current layer's own position.
    void Init() override;
    // ClipIOverlayKey or ClipIOffset differ from the copy.
    bool IsSettingsChanged() const override;
    // Ok: the whole bag as the next default, and the back-link from the source to this layer.
    void StoreDefaults() override;
    // Cancel: the source's hidden form clip shown again, the whole bag put back.
    void RestoreLayer() override;

    void vlstOverlayIcons_Click();
    void vlstOverlayIcons_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void dsDist_Move(int NewRowIdxZeroBased);
    // Asks; on Yes the layer loses its source and the dialog closes.
    void btnDelete_Click();

    cwVListNew& OverlayIcons() const { return *vlstOverlayIcons_; }
    cwUpDown& UpDnDist() const { return *upDnDist_; }
    // The source whose own form clip is hidden while it serves here; "" for none.
    const std::string& HiddenClipKey() const { return hiddenClipKey_; }

  protected:
    // The outline is traced anew also when only the offset changed.
    void RefreshItem() override;

  private:
    void Init_OverlayIcons(int32_t LayerIndex);
    void ChooseSource();
    void ShowHiddenClip();
    // The key of the current layer in the design.
    std::string CurrentKey() const;

    std::shared_ptr<cwUpDown> upDnDist_;
    std::shared_ptr<DataSource> dsDist_;
    std::shared_ptr<cwVListNew> vlstOverlayIcons_;
    std::shared_ptr<cwButton> btnDelete_;
    std::string hiddenClipKey_;
    std::weak_ptr<cSVGItem> hiddenClip_; // that source itself: copies of a key share the key
    int32_t layerIndex_ = -1;
};

} // namespace pv
