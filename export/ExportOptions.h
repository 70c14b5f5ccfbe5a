#pragma once
// The export view's options as the file names and folders need them, and the functions that build
// them: the file name of the current export item, the folder a run writes into, the default folder
// and the two name-part lists. The view fills the options from its controls and shows the results.
#include <memory>
#include <string>
#include <string_view>

namespace pv {

class KeyedCollection;
struct cPreviewItem;

struct ExportOptions {
    // Texts of the boxes and of the format drop-down.
    std::string Folder;          // txtFolder
    std::string Format = "PNG";  // DropFormat: BMP, ICO, JPG, PNG or SVG
    std::string Width = "32";    // txtWidth
    std::string Height = "32";   // txtHeight
    std::string Prefix;          // txtPrefix
    std::string Delimiter = "_"; // txtDelimiter

    // Switches.
    bool SizeExt = true;           // btnSizeExt
    bool RemoveBlank = false;      // btnRemoveBlank
    bool RenameDuplicates = false; // btnRenameDuplicates
    bool FolderFormat = false;     // btnFolderFormat
    bool FolderSize = false;       // btnFolderSize

    // The name-part lists (key = value = entry text) bound to DropName and DropExt, their selected
    // rows (-1 none) and the texts of the boxes over them (txtName, txtExt).
    std::shared_ptr<KeyedCollection> NamePartList, ExtPartList;
    int NamePartIndex = -1;
    int ExtPartIndex = -1;
    std::string NamePartText, ExtPartText;
    // Texts of the keys "IconSelection", "OverlaySelection" and "Without".
    std::string IconSelectionText, OverlaySelectionText, WithoutText;

    // What varies over the export items, the current item (nothing before the first), and whether a
    // run works.
    bool VaryBaseIcons = false;
    bool VaryOverlays = false;
    std::shared_ptr<cPreviewItem> CurrentPreview;
    bool ExportRunning = false;

    // Results: the caption of lblName (the file name) and of the progress bar.
    std::string FileName;
    std::string ProgressCaption;
};

// Builds the current item's file name into FileName (nothing while there is no current item). Its
// failures are reported as "cvIconExportView:Update_Name" and leave FileName as it was.
void Update_Name(ExportOptions& options);
// The folder of the run's files: Folder, then the format folder, then (not for ICO) the size folder.
std::string GetExportFolder(const ExportOptions& options);
// Keeps an existing Folder; otherwise the saved export path when it exists, else the program
// folder's "ExportImages" when it exists, else the program folder.
void Init_ExportFolder(ExportOptions& options, std::string_view savedExportPath);
// Fills both name-part lists from what varies and from the design's visible library icons, selects
// the default rows and takes their texts as the part texts (as choosing them in the drop-downs does).
void Init_DropNameParts(ExportOptions& options, const KeyedCollection& designLayers);

} // namespace pv
