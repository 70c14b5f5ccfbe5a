// The widgets of each panel, the panel sizes and the layout on resize. Every layout number of the view
// is here, in widget units; the main window scales them by the user zoom.
#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "data/cConfig.h"
#include "export/cvIconExportView.h"
#include "export/cwEventFrame.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwFrame.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwProgressBar.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

// Builds the controls of the export view panel by panel and places them. WidgetInit picks the
// builder by panel name. The top panel's builder makes the option frame, then the name frame
// inside it, connects the handlers and loads the stored settings, in that order, because the later
// steps use widgets the earlier ones made. Drop-downs, text boxes and the preview list exist since
// construction and are only placed here; labels, switches and buttons are made here. On a resize,
// LayoutPanels sets the panel extents first, and HandleResize then fits the frame, the progress
// bar and the preview list to them.
struct Box {
    // Left, top, width and height in the order AddTo passes them on. They count from the corner of
    // the parent, so a box of the name frame is relative to that frame and not to the panel.
    double l, t, w, h;
};

// ---- "pnlTop": the option frame and what lies in it ----
constexpr Box TopFrameBox{10, 1, 445, 44};
constexpr Box FormatLabelBox{10, 10, 90, 22}, FormatBox{90, 10, 100, 22};
constexpr Box ColorsInPercLabelBox{195, 12, 80, 22}, ColorsInPercBox{275, 12, 16, 22};
// The folder labels start right of the save-preset button, which they would otherwise cover.
constexpr Box FolderFormatLabelBox{400, 12, 110, 22}, FolderFormatBox{510, 12, 16, 22};
constexpr Box FolderSizeLabelBox{400, 40, 110, 22}, FolderSizeBox{510, 40, 16, 22};
// Both buttons and the percent label start at 195, 12. SetDropFormatVisibility decides by format
// which of them show, so a format that needed two of them at once would need another place for
// one.
constexpr Box BgColorBox{195, 12, 20, 20}, IcoSizesBox{195, 12, 20, 20};
constexpr Box QualityLabelBox{240, 10, 70, 22}, QualityBox{315, 10, 50, 22};
constexpr Box SizeLabelBox{10, 40, 90, 22}, SizeBox{90, 40, 100, 22}, DeletePresetBox{195, 42, 20, 20};
// The "x" label lies in the gap between the two boxes: width ends at 290, the label runs from 300
// to 310, height starts at 315.
constexpr Box WidthBox{240, 40, 50, 22}, XLabelBox{300, 40, 10, 22}, HeightBox{315, 40, 50, 22};
constexpr Box SavePresetBox{375, 42, 20, 20};
// The adjust-size pair would lie over the folder-size pair: it sits after the buttons' row instead.
constexpr Box AdjustSizeLabelBox{500, 134, 100, 22}, AdjustSizeBox{605, 134, 16, 22};
// The folder button ends at 620, five units before the name frame at 625. A wider folder box would
// push the button under that frame.
constexpr Box FolderLabelBox{10, 68, 90, 22}, FolderBox{90, 68, 500, 22}, FolderButtonBox{600, 70, 20, 20};
constexpr Box NameLabelBox{10, 100, 80, 22}, FileNameBox{90, 100, 540, 22};
constexpr Box CountLabelBox{10, 130, 100, 22}, CountBox{120, 130, 50, 22};
constexpr Box ExportBox{280, 130, 100, 30}, NameOptionsBox{390, 130, 100, 30};
// Only a starting size: HandleResize stretches the bar to the frame's width.
constexpr Box ProgressBox{20, 180, 120, 20};
// Counted from the panel, while its neighbours count from the frame, which lies 10 units further
// right. In frame units the button spans 170 to 270, between the end of the count box (170) and
// Export (280).
constexpr Box StopBox{180, 131, 100, 30}; // in the panel itself, outside the frame the run disables
// ---- the name-options frame ----
// The frame is 20 units wider for the two switch labels on the right ("Duplikate umbenennen").
constexpr Box NameFrameBox{625, 10, 320, 170};
constexpr Box PrefixLabelBox{8, 20, 90, 22}, PrefixBox{100, 20, 180, 22};
constexpr Box IconNameLabelBox{8, 50, 100, 22}, NamePartBox{100, 50, 180, 22};
constexpr Box ExtLabelBox{8, 80, 90, 22}, ExtPartBox{100, 80, 180, 22};
// The part drop-downs are 180 wide, so 160 leaves 20 units for the arrow. Change the widths
// together.
constexpr Box PartTextBox{0, 0, 160, 22}; // over the drop-down's text, leaving its arrow free
constexpr Box DelimiterLabelBox{8, 110, 90, 22}, DelimiterBox{100, 110, 30, 22};
constexpr Box Size2LabelBox{8, 140, 90, 22};
constexpr Box RenameLabelBox{136, 110, 150, 22}, RenameBox{290, 110, 16, 22};
constexpr Box SizeExtBox{100, 140, 16, 22};
constexpr Box RemoveBlankLabelBox{136, 140, 150, 22}, RemoveBlankBox{290, 140, 16, 22};
// ---- "pnlMain" ----
constexpr Box PreviewLabelBox{20, 5, 80, 20}, PreviewBgColorBox{100, 5, 20, 20};
// Only a starting size: HandleResize fits the list to its panel.
constexpr Box PreviewListBox{10, 40, 180, 320};
// Serves as row height and column width alike. With the default PreviewTileSize of 90, a cell has
// 20 units to spare around its tile in each direction.
constexpr int PreviewCell = 110;

constexpr int SmallImage = 16, FolderImage = 18;
// Centred goes with the buttons that show just an image, fitted with the ones that carry a caption
// beside it (Export, name options, Stop).
constexpr int ImageCentred = 3, ImageFitted = 1;
constexpr int SwitchStyle = 2, LatchStyle = 3;
constexpr int TipDelay = 1000, TipDuration = 2000;

// ---- panel extents (times the user zoom) and the layout on resize ----
constexpr double TabBarTop = 48, TabBarHeight = 32, TopPanelHeight = 210, StatusBarHeight = 16;
// The inset is the left margin plus an equal right one: in a panel 1000 wide the frame runs from
// 10 to 990. With the panel height of 210, the foot leaves a frame 200 high.
constexpr double FrameLeft = 10, FrameInset = 20, FrameFoot = 10;
// Counted inside the frame. For a panel 1000 wide the frame is 980 and the bar 960, so 10 units
// stay free on both sides. Top plus height is 200, the frame's full height, so a lower
// TopPanelHeight would cut the bar off.
constexpr double ProgressLeft = 10, ProgressTop = 180, ProgressInset = 40, ProgressHeight = 20;
// The list starts at 30, below the caption row, and gives up 40 in height, so 10 units remain
// beneath it.
constexpr double ListLeft = 10, ListTop = 30, ListInset = 20, ListFoot = 40;

// Takes a widget made on the spot or one made at construction. It returns the pointer so that a
// new widget can go into its field in the same statement; for the construction widgets the result
// is dropped, as their fields are already set.
template <class T>
std::shared_ptr<T> AddTo(ChildWidgets& parent, std::shared_ptr<T> widget, const char* key, const Box& b) {
    return parent.Add(std::move(widget), key, b.l, b.t, b.w, b.h, true);
}

void Tip(WidgetOwner& w, const std::string& text) {
    w.Widget().ToolTip(text);
    w.Widget().ToolTipDelay(TipDelay);
    w.Widget().ToolTipDuration(TipDuration);
}

// Without a textKey the label stays without caption and withTip has no effect; the caller then
// sets the caption, now or later. This serves texts that are not translated ("x") or change at run
// time (file name, count).
std::shared_ptr<cwLabel> Label(ChildWidgets& parent, const char* key, const Box& b, const char* textKey,
                               bool withTip = false) {
    auto label = AddTo(parent, New_w<cwLabel>("cwLabel"), key, b);
    label->Widget().BackColor(-1);
    if (textKey) {
        const cLanguage text = LanguageText(textKey);
        label->Caption(text.Text);
        if (withTip) Tip(*label, text.ToolTip);
    }
    return label;
}

// An on/off option: a switch without caption after the label that carries its text.
std::shared_ptr<cwButton> Switch(ChildWidgets& parent, const char* key, const Box& b, const char* tipKey) {
    auto button = AddTo(parent, New_w<cwButton>("cwButton"), key, b);
    button->ButtonStyle(SwitchStyle);
    button->Caption("");
    // btnSizeExt alone passes no key and so gets no tip.
    if (tipKey) Tip(*button, LanguageText(tipKey).ToolTip);
    return button;
}

std::shared_ptr<cwButton> ImageButton(ChildWidgets& parent, const char* key, const Box& b, const char* image,
                                      int imageSize, int behaviour) {
    auto button = AddTo(parent, New_w<cwButton>("cwButton"), key, b);
    button->ImageKey(image);
    button->ImageSize(imageSize);
    button->ImageKeyRenderBehaviour(behaviour);
    return button;
}

// The panel's inner width and height in units at the user zoom. A panel may still be laid out at the
// zoom of its view's last showing (or at 1 before the first) when the view is shown: its own units
// would then be pixels at another scale. The main window lays it out at the user zoom right after, and
// what is placed in these units then fits.
std::pair<double, double> InnerUnits(const WidgetCore& panel, double z) {
    // Example: a panel still at zoom 1 reports a width of 1000 while the user zoom is 2. The scale
    // is 0.5 and the result 500 units, which fill the same panel once it is laid out at zoom 2.
    // When both zooms agree, the scale is 1.
    const double scale = panel.ZoomFactor() / z;
    return {panel.InnerWidth() * scale, panel.InnerHeight() * scale};
}

void NoBorder(WidgetOwner& w) {
    w.Widget().BorderColor(-1);
    w.Widget().BackColor(-1);
}

} // namespace

// A panel with another name, such as the tab bar that LayoutPanels places, gets no widgets here.
// The status bar exists since construction and is added with an empty box, as its size is not
// decided here.
void cvIconExportView::WidgetInit(LayoutPanel& PanelDef) {
    const std::string& name = PanelDef.Name();
    if (name == "pnlTop") InitTopPanel(PanelDef);
    else if (name == "pnlMain") InitMainPanel(PanelDef);
    else if (name == "pnlStatusBar") PanelDef.Widgets().Add(Statusbar, "Statusbar", 0, 0, 0, 0, true);
}

void cvIconExportView::InitTopPanel(LayoutPanel& panel) {
    fraTop = AddTo(panel.Widgets(), std::make_shared<cwEventFrame>(), "fraTop", TopFrameBox);
    NoBorder(*fraTop);
    ChildWidgets& top = fraTop->Widgets();

    lblFormat = Label(top, "lblFormat", FormatLabelBox, "FileFormat");
    AddTo(top, DropFormat, "DropFormat", FormatBox);
    DropFormat->Widget().BorderColor(0);
    // The two switch-and-label pairs share keys in the original table; here they have their own.
    lblColorsInPerc = Label(top, "lblColorsInPerc", ColorsInPercLabelBox, "ColorsInPerc");
    btnColorsInPerc = Switch(top, "btnColorsInPerc", ColorsInPercBox, "ColorsInPerc");
    lblFolderFormat = Label(top, "lblFolderFormat", FolderFormatLabelBox, "CreateFolderFormat");
    btnFolderFormat = Switch(top, "btnFolderFormat", FolderFormatBox, "CreateFolderFormat");
    lblFolderSize = Label(top, "lblFolderSize", FolderSizeLabelBox, "CreateFolderSize");
    btnFolderSize = Switch(top, "btnFolderSize", FolderSizeBox, "CreateFolderSize");

    btnBgColor = AddTo(top, New_w<cwButton>("cwButton"), "btnBgColor", BgColorBox);
    Tip(*btnBgColor, LanguageText("BGColor").ToolTip);
    btnIcoSizes = ImageButton(top, "btnIcoSizes", IcoSizesBox, "Picture", SmallImage, ImageCentred);
    // The tip is joined from the tips of two separate language entries.
    Tip(*btnIcoSizes, LanguageText("Icon").ToolTip + " " + LanguageText("Sizes").ToolTip);
    lblQuality = Label(top, "lblQuality", QualityLabelBox, "Quality");
    AddTo(top, txtQuality, "txtQuality", QualityBox);

    lblSize = Label(top, "lblSize", SizeLabelBox, "Size");
    AddTo(top, DropSize, "DropSize", SizeBox);
    DropSize->Widget().BorderColor(0);
    btnDelete = ImageButton(top, "btnDelete", DeletePresetBox, "Trash", SmallImage, ImageCentred);
    Tip(*btnDelete, LanguageText("DeletePreset").ToolTip);
    AddTo(top, txtWidth, "txtWidth", WidthBox);
    Tip(*txtWidth, LanguageText("Width").ToolTip);
    // SizeBox_Change ignores an empty box, so clearing it has no further effect. The number
    // arrives later through DropSize_Click.
    txtWidth->Text("");
    lblX = Label(top, "lblX", XLabelBox, nullptr);
    lblX->Caption("x");
    AddTo(top, txtHeight, "txtHeight", HeightBox);
    Tip(*txtHeight, LanguageText("Height").ToolTip);
    btnSave = ImageButton(top, "btnSave", SavePresetBox, "Save", SmallImage, ImageCentred);
    Tip(*btnSave, LanguageText("SavePreset").ToolTip);
    lblAdjustSize = Label(top, "lblAdjustSize", AdjustSizeLabelBox, "ExportAdjustSize");
    btnAdjustSize = Switch(top, "btnAdjustSize", AdjustSizeBox, "ExportAdjustSize");

    lblFolder = Label(top, "lblFolder", FolderLabelBox, "Folder");
    AddTo(top, txtFolder, "txtFolder", FolderBox);
    btnFolder = ImageButton(top, "btnFolder", FolderButtonBox, "Folder", FolderImage, ImageCentred);
    Tip(*btnFolder, LanguageText("FolderSelection").ToolTip);

    lblOptions = Label(top, "lblOptions", NameLabelBox, "Name");
    lblName = Label(top, "lblName", FileNameBox, nullptr);
    lblCountText = Label(top, "lblCountText", CountLabelBox, "CountIcons");
    lblCount = Label(top, "lblCount", CountBox, nullptr);
    lblCount->Caption("0");

    btnExport = ImageButton(top, "btnExport", ExportBox, "Save", SmallImage, ImageFitted);
    btnExport->Caption(LanguageText("Save").Text);
    btnNameOptions = ImageButton(top, "btnNameOptions", NameOptionsBox, "Tools", SmallImage, ImageFitted);
    btnNameOptions->ButtonStyle(LatchStyle);
    const cLanguage configName = LanguageText("ConfigName");
    btnNameOptions->Caption(configName.Text);
    Tip(*btnNameOptions, configName.ToolTip);

    Progressbar = AddTo(top, std::make_shared<cwProgressBar>(), "Progressbar", ProgressBox);
    Progressbar->Style(0);
    Progressbar->BorderRadius(0);
    Progressbar->Caption(cwProgressBar::PercentText(0, 0));

    // Added to the panel's widgets, unlike everything above, which goes into the frame.
    btnStop = ImageButton(panel.Widgets(), "btnStop", StopBox, "Cancel", SmallImage, ImageFitted);
    btnStop->Caption(LanguageText("Cancel").Text);
    btnStop->Widget().Visible(false);
    btnStop->Cancel(true);

    InitNameFrame();
    ConnectTopPanelWidgets();
    ApplyStoredOptions();
}

void cvIconExportView::InitNameFrame() {
    fraName = AddTo(fraTop->Widgets(), New_w<cwFrame>("cwFrame"), "fraName", NameFrameBox);
    NoBorder(*fraName);
    fraName->Caption(" " + LanguageText("NameOptions").Text);
    // The same setting gives btnNameOptions its Value in ApplyStoredOptions, so button and frame
    // start in agreement.
    fraName->Widget().Visible(Config().ShowExportNameOptions());
    ChildWidgets& frame = fraName->Widgets();

    lblPrefix = Label(frame, "lblPrefix", PrefixLabelBox, "Prefix");
    AddTo(frame, txtPrefix, "txtPrefix", PrefixBox);
    Tip(*txtPrefix, LanguageText("Prefix").ToolTip);
    txtPrefix->Alignment(0);
    lblIconName = Label(frame, "lblIconName", IconNameLabelBox, "Name");
    AddTo(frame, DropName, "DropName", NamePartBox);
    DropName->Widget().BorderColor(0);
    // The text box on top can be edited away from the chosen row, and DropName_Click is what
    // copies the row's text back. It therefore has to run even when the user picks the row that is
    // already chosen. The same holds for DropExt below.
    DropName->DoEventClickAlways(true);
    // A child of the drop-down itself, so its box counts from the drop-down's corner and it moves
    // along with it.
    AddTo(DropName->Widgets(), txtName, "txtName", PartTextBox);
    lblExt = Label(frame, "lblExt", ExtLabelBox, "Extension");
    AddTo(frame, DropExt, "DropExt", ExtPartBox);
    DropExt->Widget().BorderColor(0);
    DropExt->DoEventClickAlways(true);
    AddTo(DropExt->Widgets(), txtExt, "txtExt", PartTextBox);
    lblDelimiter = Label(frame, "lblDelimiter", DelimiterLabelBox, "Delimiter");
    AddTo(frame, txtDelimiter, "txtDelimiter", DelimiterBox);
    lblSize2 = Label(frame, "lblSize2", Size2LabelBox, "Size");
    // Label and switch carry the same tip, so it shows over the text as well as over the small
    // box.
    lblRenameDuplicates = Label(frame, "lblRenameDuplicates", RenameLabelBox, "RenameDuplicates", true);
    btnRenameDuplicates = Switch(frame, "btnRenameDuplicates", RenameBox, "RenameDuplicates");
    btnSizeExt = Switch(frame, "btnSizeExt", SizeExtBox, nullptr);
    lbRemoveBlank = Label(frame, "lbRemoveBlank", RemoveBlankLabelBox, "RemoveBlanks", true);
    btnRemoveBlank = Switch(frame, "btnRemoveBlank", RemoveBlankBox, "RemoveBlanks");
}

// Needs the widgets of both frames, so it runs after InitNameFrame. A switch is on at 1 and off at
// 0.
void cvIconExportView::ApplyStoredOptions() {
    cConfig& config = Config();
    btnRenameDuplicates->Value(config.RenameDuplicates() ? 1 : 0);
    btnSizeExt->Value(config.SizeExt() ? 1 : 0);
    btnRemoveBlank->Value(config.RemoveBlank() ? 1 : 0);
    btnFolderFormat->Value(config.CreateFolderFormat() ? 1 : 0);
    btnFolderSize->Value(config.CreateFolderSize() ? 1 : 0);
    btnAdjustSize->Value(config.AdjustSize() ? 1 : 0);
    btnColorsInPerc->Value(config.ColorsinPerc() ? 1 : 0);
    btnNameOptions->Value(config.ShowExportNameOptions() ? 1 : 0);
    txtPrefix->Text(config.Prefix());
    txtDelimiter->Text(config.Delimiter());
    // txtQuality_Change cuts a number above 100; the lower limit of 10 is applied only when the
    // box is validated.
    txtQuality->Text(std::to_string(config.JPGQuality()));
    Init_DropSize(config.ImgSize());
    // A stored format name that is not in the list falls back to PNG in Init_DropFormat. The
    // visibility it leads to touches controls of both frames.
    Init_DropFormat(config.ImgFormat());
}

void cvIconExportView::InitMainPanel(LayoutPanel& panel) {
    ChildWidgets& main = panel.Widgets();
    lblPreview = Label(main, "lblPreview", PreviewLabelBox, "Preview");
    btnPreviewBgColor = AddTo(main, New_w<cwButton>("cwButton"), "btnPreviewBgColor", PreviewBgColorBox);
    Tip(*btnPreviewBgColor, LanguageText("BGColor").ToolTip);
    // conns_ is the last member of the view and so is destroyed first: the connection that
    // captures this goes before the fields its handler uses.
    conns_.emplace_back(btnPreviewBgColor->Click.Connect([this] { btnPreviewBgColor_Click(); }));
    AddTo(main, vlstPreview, "vlstPreview", PreviewListBox);
    WidgetCore& list = vlstPreview->Widget();
    list.BorderColor(-1);
    vlstPreview->MultiSelect(0);
    vlstPreview->RowHeight(PreviewCell);
    vlstPreview->ColWidth(PreviewCell);
    vlstPreview->ClearSelections(-1);
    // The items may have been filled before this panel was made, so the list takes over their
    // number here instead of starting at zero.
    vlstPreview->ListCount(int(PreviewItems.size()));
    vlstPreview->ImageView(true);
    list.BackColor(Config().BGColorPreview());
}

// ---------------------------------------------------------------- layout

void cvIconExportView::LayoutPanels() {
    // A resize can arrive before the main window or its view exists; there is nothing to place
    // then.
    if (!app_.fMain || !app_.fMain->View) return;
    auto view = app_.fMain->View->View(ViewName());
    const double z = UserZoom();
    auto tabBar = view->Panels("pnlTabBar");
    tabBar->Y(TabBarTop * z);
    tabBar->dy(TabBarHeight * z);
    auto top = view->Panels("pnlTop");
    // The 1 is not multiplied by the zoom, so the panel overlaps the tab bar by the same amount at
    // every zoom: it starts at 79 for zoom 1 (32 + 48 - 1) and at 159 for zoom 2.
    top->Y(TabBarHeight * z + TabBarTop * z - 1);
    top->dy(TopPanelHeight * z);
    // At zoom 1 this is 32 + 48 + 210 = 290. A change to one of the three heights moves the
    // preview panel along.
    view->Panels("pnlMain")->Y(TabBarHeight * z + TabBarTop * z + TopPanelHeight * z);
    view->Panels("pnlStatusBar")->dy(-StatusBarHeight * z);
}

// The new width and height are ignored: the sizes are read from the panels themselves, which is
// why LayoutPanels has to run first.
void cvIconExportView::HandleResize(double, double) {
    LayoutPanels();
    if (!app_.fMain || !app_.fMain->View) return;
    auto view = app_.fMain->View->View(ViewName());
    const double z = UserZoom();
    // The frame is made with its panel and is null until then. The preview list below needs no
    // such test, because it exists since construction.
    if (fraTop) {
        auto top = view->Panels("pnlTop");
        const auto [W, H] = InnerUnits(top->Widget(), z);
        fraTop->Widget().Move(FrameLeft, 0, W - FrameInset, H - FrameFoot);
        Progressbar->Widget().Move(ProgressLeft, ProgressTop, W - ProgressInset, ProgressHeight);
        top->Refresh();
    }
    auto main = view->Panels("pnlMain");
    const auto [W, H] = InnerUnits(main->Widget(), z);
    vlstPreview->Widget().Move(ListLeft, ListTop, W - ListInset, H - ListFoot);
    main->Refresh();
    view->Panels("pnlTabBar")->Refresh();
}

} // namespace pv
