// The batch export: every export item drawn into a square canvas, finished and written as a PNG, JPG,
// BMP, ICO or SVG file, with progress, Stop and the overwrite question.
#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modShowMsgBox.h"
#include "data/cConfig.h"
#include "export/DesignRestore.h"
#include "export/ExportPicture.h"
#include "export/cIcoResWriter.h"
#include "export/cPreviewItem.h"
#include "export/cvIconExportView.h"
#include "export/cwEventFrame.h"
#include "model/cDesign.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormView.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwMsgBox.h"
#include "widgets/cwProgressBar.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
constexpr int IcoSide = 256;
constexpr int WaitCursor = 32514, ArrowCursor = 32512;
constexpr int MsgOk = 0, MsgYesNoCancel = 3, MsgCritical = 16;
constexpr int AnswerCancel = 2, AnswerYesForAll = 5, AnswerYes = 6, AnswerNo = 7;
constexpr const char* ProgressAtStart = "0 %";

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool MakeFolder(const std::string& folder) {
    if (FileSystem::FolderExists(folder)) return true;
    try {
        return FileSystem::CreateFolder(folder);
    } catch (...) { // a folder that cannot be made is told by the caller
        return false;
    }
}

void ShowCreateFolderError() {
    const cLanguage text = LanguageText("ErrorCreateFolder");
    ShowMsgBox(text.Text, text.ToolTip, MsgOk);
}
} // namespace

void cvIconExportView::btnExport_Click() { RunExport(); }

void cvIconExportView::StoreExportSettings() {
    cConfig& config = Config();
    const std::string format = DropFormat->Text();
    config.ImgSize(DropSize->Text());
    config.ExportPath(txtFolder->Text());
    config.ImgFormat(format);
    config.SizeExt(SwitchOn(btnSizeExt));
    config.AdjustSize(SwitchOn(btnAdjustSize));
    config.RemoveBlank(SwitchOn(btnRemoveBlank));
    config.Delimiter(txtDelimiter->Text());
    config.Prefix(txtPrefix->Text());
    config.RenameDuplicates(SwitchOn(btnRenameDuplicates));
    config.ColorsinPerc(SwitchOn(btnColorsInPerc));
    config.CreateFolderFormat(SwitchOn(btnFolderFormat));
    config.CreateFolderSize(SwitchOn(btnFolderSize));
    if (format == "BMP") config.BGColorBMP(btnBgColor->Widget().BackColor());
    if (format == "JPG") config.BGColorJPG(btnBgColor->Widget().BackColor());
    config.JPGQuality(CInt(Val(txtQuality->Text())));
    config.Save();
}

void cvIconExportView::CreateExportFolders() {
    const std::string format = DropFormat->Text();
    if (SwitchOn(btnFolderFormat) && !MakeFolder(JoinPath(txtFolder->Text(), format))) ShowCreateFolderError();
    if (SwitchOn(btnFolderSize) && format != "ICO" && !MakeFolder(GetExportFolder())) ShowCreateFolderError();
}

void cvIconExportView::LockView(bool locked) {
    if (app_.fMain && app_.fMain->View) {
        auto view = app_.fMain->View->View(ViewName());
        if (view->HasPanel("pnlTabBar")) view->Panels("pnlTabBar")->Widget().Enabled(!locked);
    }
    if (fraTop) fraTop->Widget().Enabled(!locked);
    if (btnStop) btnStop->Widget().Visible(locked);
    Names.ExportRunning = locked;
    MainCursor(locked ? WaitCursor : ArrowCursor);
}

void cvIconExportView::RunExport() {
    if (design_.LayerCount() == 0) return;
    bool started = false;
    Trap("cvIconExportView:btnExport_Click", [&] {
        const double opacity = OpacityFactor();
        if (!FileSystem::FolderExists(txtFolder->Text())) {
            const cLanguage text = LanguageText("FolderMissing");
            ShowMsgBox(text.Text, text.ToolTip, MsgOk);
            txtFolder->Widget().SetFocus();
            return;
        }
        started = true;
        btnStop->Widget().Tag(Variant(false));
        Progressbar->Caption(ProgressAtStart);
        StoreExportSettings();
        CreateExportFolders();
        const std::string folder = GetExportFolder();

        const std::string format = DropFormat->Text();
        const bool isIco = format == "ICO";
        int W = IcoSide, H = IcoSide;
        if (!isIco) {
            W = CLng(Val(txtWidth->Text()));
            H = CLng(Val(txtHeight->Text()));
            if (SwitchOn(btnAdjustSize)) W = H = MaxValue(W, H);
        }
        const int S = MaxValue(W, H);
        std::vector<std::string> icoSizes;
        if (isIco) icoSizes = Split(Config().IcoSizes(), ",");
        int N = Names.VaryBaseIcons ? design_.BaseIcons().Count() : 1;
        if (Names.VaryOverlays) N *= design_.OverlayIcons().Count();
        const bool raster = format != "SVG";
        const bool backgroundFirst = !SwitchOn(btnAdjustSize) && (format == "JPG" || format == "BMP");

        Progressbar->Clear();
        Progressbar->Min(0);
        Progressbar->Max(float(N));
        Progressbar->Caption(ProgressAtStart);
        LockView(true);

        // The items' icons go into the design's layers; the design is as it was when the run ends.
        const DesignRestore keep(design_);
        bool useForAll = false, noForAll = false, keepClipPaths = false;
        for (int i = 0; i < N; ++i) {
            LetPendingEventsRun();
            Names.CurrentPreview = std::make_shared<cPreviewItem>();
            MainCursor(WaitCursor);
            if (btnStop->Widget().Tag().ToBool()) return;
            auto canvas = raster ? DrawingSurface::NewImage(S, S) : DrawingSurface::NewSvg(S, S);
            PutItemIcons(i, *Names.CurrentPreview, false);
            Update_Name();
            const std::string path = JoinPath(folder, lblName->Caption());

            int answer = AnswerYes;
            if (!useForAll && FileSystem::FileExists(path)) {
                if (noForAll) {
                    answer = AnswerNo;
                } else {
                    const int r = ShowMsgBox(LanguageText("NameExists").Text,
                                             lblName->Caption() + " " + LanguageText("Overwrite").Text + "?",
                                             MsgYesNoCancel, "", true);
                    if (r == AnswerCancel) return;
                    if (r == AnswerYesForAll) useForAll = true;
                    // "No for all" skips this file and every later existing one without asking.
                    if (r == cwMsgBox::NoForAll) noForAll = true;
                    answer = r == AnswerYes || r == AnswerYesForAll ? AnswerYes : AnswerNo;
                }
            }
            {
                auto cc = canvas->NewContext();
                if (backgroundFirst) {
                    cc->Rectangle(0, 0, S, S);
                    cc->SetSourceColour(btnBgColor->Widget().BackColor(), 1.0);
                    cc->Fill();
                }
                DrawItemLayers(*cc, S, &keepClipPaths);
            }
            if (answer == AnswerYes && !WriteItem(canvas, path, W, H, opacity, keepClipPaths, icoSizes)) return;
            Progressbar->Value(float(i + 1));
            Progressbar->Caption(std::to_string(CLng(RoundHalfEven(100.0 * (i + 1) / N))) + "%");
        }
    });
    if (started) {
        LockView(false);
        // Tiles that came into view while the run worked are rendered now.
        vlstPreview->Widget().Refresh();
    }
}

bool cvIconExportView::WriteItem(std::shared_ptr<DrawingSurface> canvas, const std::string& path, int W, int H,
                                 double opacity, bool keepClipPaths, const std::vector<std::string>& icoSizes) {
    try {
        const std::string format = DropFormat->Text();
        const bool adjustSize = SwitchOn(btnAdjustSize);
        const PictureSize size{W, H};
        const bool cut = NeedsCut(size, adjustSize, format == "ICO");
        const int32_t background = btnBgColor->Widget().BackColor();
        if (format != "SVG") {
            if (opacity < 1) canvas = FinishRaster(canvas, opacity, false, {}, -1);
            if (cut) {
                const CanvasMargins margins = adjustSize ? DrawnMargins(*canvas) : CentreMargins(size);
                canvas = FinishRaster(canvas, 1.0, true, margins,
                                      format == "JPG" || format == "BMP" ? background : -1);
            }
            if (format == "ICO") cIcoResWriter().SaveSurfaceToAlphaIco(*canvas, path, icoSizes);
            else if (format == "PNG") FileSystem::WriteAllBytes(path, canvas->EncodePng());
            else if (format == "JPG") canvas->WriteJpegFile(path, CLng(RoundHalfEven(Val(txtQuality->Text()))), background);
            else if (format == "BMP") canvas->WriteBmpFile(path, background);
            else Raise(vberr::InvalidCall, "Unknown format " + format);
            return true;
        }
        const Bytes& document = canvas->ContentBytes();
        std::string text(document.begin(), document.end());
        CanvasMargins margins;
        if (cut && adjustSize) {
            auto image = DrawingSurface::NewImage(size.Side(), size.Side());
            double zoom = 0;
            modPixelOps::GetInnerDimensions(*image, document, margins.L, margins.T, margins.R, margins.B, zoom);
        } else if (cut) {
            margins = CentreMargins(size);
        }
        text = FinishSvgText(std::move(text), size, opacity, cut, margins, SwitchOn(btnColorsInPerc));
        if (app_.RemoveClipPathFlag && !keepClipPaths) text = RemoveClipPaths(text);
        FileSystem::WriteTextFile(path, text);
        return true;
    } catch (...) { // every failure of finishing and writing is told as one "SaveError"
        const std::string text = LanguageText("SaveError").Text;
        ShowMsgBox(text, text, MsgCritical);
        return false;
    }
}

} // namespace pv
