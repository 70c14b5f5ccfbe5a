// Regeneration of text, clip-with-icon, glow, outline, long-shadow, wall-shadow and mirroring layers
// from their property bag and from the layers they belong to.
#include <charconv>
#include <cmath>

#include "model/LayerCodes.h"
#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/cSVGItemBatch.h"
#include "model/modLayerFunctions.h"
#include "model/modParser.h"
#include "model/modPixelOps.h"
#include "model/modSvgText.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/PathData.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv {

bool SameId(int32_t stored, const Variant& id) {
    if (id.IsNumeric()) return id.ToDouble() == stored;
    if (!id.IsString()) return false;
    const std::string& s = id.AsString();
    double d;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return ec == std::errc() && end == s.data() + s.size() && d == stored;
}

namespace {

void CopyClip(cSVGItem& to, const cSVGItem& from) {
    if (!from.ClipExists() && !to.ClipExists()) return;
    to.ClipExists(from.ClipExists());
    to.ClipVisible(from.ClipVisible());
    modFunctions::CopyClipForm(to, from);
}

// The drawing upside down and squeezed to h of its height about the centre line of the 256 square.
void DrawMirrored(DrawingContext& cc, const Bytes& drawing, double h) {
    auto mirrored = modSvgText::MirroredDocument(CairoEngine::BytesToText(drawing), h);
    if (!mirrored) {
        // Drawn upright through the SVG surface, the drawing takes the surface's own form.
        auto upright = CairoEngine::Instance().NewSurface(256, 256, 1);
        {
            auto uc = upright->NewContext();
            SvgRenderer renderer;
            renderer.ParseSvg(drawing);
            renderer.RenderSvg(*uc, 0, 0, 256, 256, 0);
        }
        mirrored = modSvgText::MirroredDocument(CairoEngine::BytesToText(upright->ContentBytes()), h);
    }
    SvgRenderer renderer;
    if (mirrored) {
        renderer.ParseSvg(*mirrored);
        renderer.RenderSvg(cc, 0, 0, 256, 256, 0);
        return;
    }
    cc.Translate(0, (h + 1) * 128);
    cc.Scale(1, -h);
    renderer.ParseSvg(drawing);
    renderer.RenderSvg(cc, 0, 0, 256, 256, 0);
}

} // namespace

void cSVGItem::SettingsRefresh() {
    Batch batch(*this);
    {
        const std::string s = Settings();
        if (s.size() < 2 || s.front() != '{') return;
    }
    // The drawing a step made, before its colour step: coloured as it is, it needs no reset, which would
    // only make it again (a long shadow traced, a text laid out twice). A drawing coloured meanwhile (a
    // mirroring taking its symbol's filter) is made anew first, as any change of colour makes it.
    std::shared_ptr<const Bytes> made;
    auto make = [&](auto&& drawing) {
        SetBytes(std::forward<decltype(drawing)>(drawing));
        made = svgBytes_;
    };
    auto colourStep = [&] {
        if (filter_ != FilterMode::Unchanged && !suppressColorStep_) TakeColour(*colorItem_, svgBytes_ != made);
    };
    // A clone of the symbol layer, nullptr when the design has none (the procedure then ends).
    auto symbol = [&]() -> std::shared_ptr<cSVGItem> {
        auto found = Host().Design().SymbolOf(*this);
        return found ? found->Clone() : nullptr;
    };
    // Glow and wall shadow start as the symbol's own drawing, placement settled, at its zoom.
    auto takeSymbolDrawing = [&](cSVGItem& S) {
        double a, b, c, d;
        S.CalcOffSet(0, 0, a, b, c, d);
        id_ = S.ID();
        make(S.SvgBytesRef());
        shapeRevision_ = S.shapeRevision_; // the same picture: what of it is transparent too
        Style(S.Style());
        Theme(S.Theme());
        Angle(S.Angle());
        colourStep();
        ZoomPercent(S.ZoomPercent());
    };
    auto& engine = CairoEngine::Instance();

    // 1. Text.
    if (!TextContent().empty()) {
        auto surface = engine.NewSurface(256, 256, 1);
        {
            auto cc = surface->NewContext();
            // The size is in units of the 256 square; the context takes points (4/3 units).
            cc->SetFont(TextFontName(), TextFontSize() * 0.75, 0, TextFontBold(), TextFontItalic(),
                        TextFontUnderline());
            const bool large = TextFontSize() > 100;
            const double x = large ? -128 : 0, w = large ? 512 : 256;
            // A longer text (stored by an earlier build) is laid out as far as the editor takes one: the
            // layout's time grows with the square of a word's length.
            const std::string text = TextContent();
            cc->DrawTextInBox(x, x, w, w, FirstCharacters(text, MaxTextCharacters), false, 2, 3, true, 0, 1.0, true);
            cc->Fill();
        }
        make(surface->ContentBytes());
        colourStep();
    }

    // 2. Clip with icon: the outline is traced again only for another source image.
    if (!ClipIOverlayKey().empty()) {
        if (auto source = Host().Design().LinkedLayer(ClipIOverlayKey(), ClipIOverlayUid())) {
            auto O = source->Clone();
            if (!SameId(clipIOverlayID_, O->ID())) {
                O->ClipIOffset(ClipIOffset());
                ClipIPath(modPixelOps::GetPathFromIcon(*O));
                ClipIOverlayID(CLng(O->ID()));
            }
        }
    }

    // 3. Glow: a copy of the symbol at its place.
    if (EffType() == EffType::Glow) {
        auto S = symbol();
        if (!S) return;
        takeSymbolDrawing(*S);
        OffSetx(S->OffSetx());
        OffSetY(S->OffSetY());
        CopyClip(*this, *S);
    }

    // 4. Outline: the paths stroked in black on a square widened by the line width, scaled back. A layer
    // without a drawing yet (a shadow or mirroring just loaded from a template, made in the steps below)
    // has nothing to trace.
    if (EffIsLine() && !svgBytes_->empty() && modFunctions::LineAllowed(Style(), Theme(), TextContent())) {
        const double w = EffLineWidth();
        const int side = int(std::nearbyint(w + 256));
        auto paths = modParser::GetCairoPathsFromSVG(CairoEngine::BytesToText(*svgBytes_, 65001));
        if (!paths.empty()) {
            // Stroked on the square widened by w and scaled back in one transform, which the SVG
            // keeps as an attribute: the recorded paths stay in their own coordinates.
            auto surface = engine.NewSurface(256, 256, 1);
            {
                auto C = surface->NewContext();
                C->Scale(256.0 / side, 256.0 / side);
                C->Translate(w / 2, w / 2);
                for (const auto& p : paths)
                    if (p) C->AppendPath(*p);
                C->SetSourceColour(0, 1.0, 1.0);
                C->SetLineWidth(w);
                if (EffIsDash()) C->SetDash(0, {EffDashValue1(), EffDashValue2()});
                C->Stroke();
            }
            make(surface->ContentBytes());
            colourStep();
        }
    }

    // 5. Long shadow: the swept polygon, built on a 512 canvas and recorded at half size.
    if (EffType() == EffType::LongShadow) {
        auto surface = engine.NewSurface(256, 256, 1);
        if (!Host().Design().HasLayer(EffSymbolKey())) return;
        auto path = modPixelOps::GetShadowPathFromShape(EffSymbolKey(), EffBGKey(), LSAngle(), 512, 512,
                                                        EffSymbolUid(), EffBGUid());
        if (!path) return;
        {
            auto cc = surface->NewContext();
            cc->Scale(0.5, 0.5);
            cc->AppendPath(*path);
            cc->Fill();
        }
        make(surface->ContentBytes());
        colourStep();
        return;
    }

    // 6. Wall shadow: the symbol moved by the effect offset.
    if (EffType() == EffType::WallShadow) {
        auto S = symbol();
        if (!S) return;
        takeSymbolDrawing(*S);
        OffSetx(EffOffsetX() / 100 * ZoomPercent() + S->OffSetx());
        OffSetY(EffOffsetY() / 100 * ZoomPercent() + S->OffSetY());
        CopyClip(*this, *S);
    }

    // 7. Mirroring: the symbol upside down, squeezed, below the symbol's drawing.
    if (EffType() == EffType::Mirroring) {
        auto S = symbol();
        if (!S) return;
        ZoomPercent(S->ZoomPercent());
        id_ = S->ID();
        SetBytes(S->SvgBytesRef());
        Style(S->Style());
        Theme(S->Theme());
        auto work = Host().WorkSurface();
        if (!work) Raise(vberr::ObjectNotSet, "No work surface");
        const double s = work->Height();
        double a, b, c, d;
        S->CalcOffSet(int32_t(s), int32_t(s), a, b, c, d);
        double left = 0, top = 0, right = 0, bottom = 0;
        S->InnerDimensions(work.get(), work->Width(), work->Height(), 0, left, top, right, bottom);
        const double f = 1 - (top / s + bottom / s);
        OffSetx(S->OffSetx());
        const double h = EffHeightPerc() / 100;
        OffSetY(((h + 1) * f * 0.5 + EffOffsetY() / 256) * ZoomPercent() + S->OffSetY());
        // The symbol's drawing before its filter: the mirroring's colour step colours it once, as the
        // symbol's coloured its own (an HSL shift, a colorize or a replacement taken twice goes astray).
        // One colour and a gradient leave nothing of the colours to take twice.
        std::shared_ptr<const Bytes> drawing = S->svgBytes_;
        if (S->filter_ != FilterMode::Unchanged && S->filter_ != FilterMode::SingleColour &&
            S->filter_ != FilterMode::Gradient) {
            auto plain = S->Clone();
            plain->Filter(FilterMode::Unchanged);
            drawing = plain->svgBytes_;
        }
        auto surface = engine.NewSurface(256, 256, 1);
        if (h != 0) { // a zero height would make the matrix singular: the mirror image is then empty
            auto cc = surface->NewContext();
            DrawMirrored(*cc, *drawing, h);
        }
        make(surface->ContentBytes());
        if (mirrorShape_ != 0 && mirrorOfShape_ == S->shapeRevision_ && mirrorHeight_ == h) {
            shapeRevision_ = mirrorShape_;
        } else {
            mirrorOfShape_ = S->shapeRevision_;
            mirrorHeight_ = h;
            mirrorShape_ = shapeRevision_;
        }
        Filter(S->Filter());
        if (filter_ == FilterMode::Gradient) {
            GradCloneIntoMeFrom(*S);
            const double g = GradAngleDeg();
            if (g == 0) GradAngleDeg(180);
            else if (g == 180) GradAngleDeg(0);
        }
        if (filter_ == FilterMode::Replace) {
            RCOldColorString(S->RCOldColorString());
            RCNewColorString(S->RCNewColorString());
        }
        colourStep();
    }
}

} // namespace pv
