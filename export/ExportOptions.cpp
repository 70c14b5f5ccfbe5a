#include "export/ExportOptions.h"

#include <algorithm>

#include "export/ExportFormats.h"
#include "export/FileNames.h"
#include "export/cPreviewItem.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/io/FileSystem.h"
#include "widgets/cwProgressBar.h"

namespace pv {

namespace {

constexpr std::string_view kOverlayKey = "_Overlay";
constexpr std::string_view kDefaultFirstPart = "Name";
constexpr std::string_view kExportImagesFolder = "ExportImages";
// Styles of the built-in shapes and design elements, which give no file names.
constexpr std::string_view kBuiltInStyles[] = {"Pellavine", "Design Elements"};

std::string JoinPath(const std::string& folder, std::string_view name) {
    if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

// A library icon's layer is keyed by its image ID.
bool IsImageIdKey(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Icons are written at their own list of sizes: no size part in their names, no size folder.
bool SizedByIconList(const std::string& format) {
    const ExportFormat* f = FindExportFormat(format);
    return f && f->SourceSide != 0;
}

// The icon name that a name-part text stands for: the base icon's or the overlay's for the two
// selection entries, nothing for any other text.
const std::string* SelectedIconName(const ExportOptions& o, const std::string& text) {
    if (!o.IconSelectionText.empty() && text == o.IconSelectionText) return &o.CurrentPreview->BasicoName;
    if (!o.OverlaySelectionText.empty() && text == o.OverlaySelectionText) return &o.CurrentPreview->OverlayName;
    return nullptr;
}

// Appends the text to both lists, which stay in step; a text already there (keys compare without
// regard to case) is not added again. Returns its row, -1 for an empty text.
int AppendNamePart(ExportOptions& o, const std::string& text) {
    if (text.empty()) return -1;
    if (!o.NamePartList->Exists(text)) {
        o.NamePartList->Add(Variant(text), text);
        o.ExtPartList->Add(Variant(text), text);
    }
    return o.NamePartList->IndexOfKey(text);
}

std::string RowText(const KeyedCollection& list, int row) {
    return row >= 0 && row < list.Count() ? list.ItemAt(row).ToString() : std::string();
}

} // namespace

void Update_Name(ExportOptions& o) {
    if (!o.CurrentPreview) return;
    Trap("cvIconExportView:Update_Name", [&] {
        std::string first;
        if (const std::string* name = SelectedIconName(o, o.NamePartText))
            first = *name;
        else
            first = o.NamePartText.empty() ? std::string(kDefaultFirstPart) : o.NamePartText;

        std::string second;
        if (const std::string* name = SelectedIconName(o, o.ExtPartText))
            second = *name;
        else if (o.ExtPartText != o.WithoutText)
            second = o.ExtPartText;

        std::string size;
        if (o.SizeExt && !SizedByIconList(o.Format)) size = o.Width == o.Height ? o.Width : o.Width + "x" + o.Height;

        std::string name = o.Prefix;
        if (!o.Prefix.empty()) name += o.Delimiter;
        name += first;
        if (!second.empty()) name += o.Delimiter + second;
        if (!size.empty()) name += o.Delimiter + size;
        // Every piece is typed text or an icon's name: none may leave the export folder.
        name = FileNameText(name);
        if (o.RemoveBlank) std::erase(name, ' ');

        const std::string extension = FileNameText(LCase(o.Format));
        std::string caption = name + "." + extension;
        if (o.RenameDuplicates) {
            const std::string folder = GetExportFolder(o);
            if (FileSystem::FileExists(JoinPath(folder, caption)))
                caption = GetDuplicateFileName(folder, name, o.Format) + "." + extension;
        }
        o.FileName = caption;
        if (!o.ExportRunning) o.ProgressCaption = cwProgressBar::PercentText(0, 0);
    });
}

std::string GetExportFolder(const ExportOptions& o) {
    std::string folder = o.Folder;
    if (o.FolderFormat) folder = JoinPath(folder, FileNameText(o.Format));
    if (SizedByIconList(o.Format)) return folder;
    if (o.FolderSize) folder = JoinPath(folder, FileNameText(o.Width + "x" + o.Height));
    return folder;
}

void Init_ExportFolder(ExportOptions& o, std::string_view savedExportPath) {
    if (!o.Folder.empty() && FileSystem::FolderExists(o.Folder)) return;
    const std::string saved(savedExportPath);
    if (!saved.empty() && FileSystem::FolderExists(saved)) {
        o.Folder = saved;
        return;
    }
    const std::string program = FileSystem::ProgramFolder();
    const std::string images = JoinPath(program, kExportImagesFolder);
    o.Folder = FileSystem::FolderExists(images) ? images : program;
}

void Init_DropNameParts(ExportOptions& o, const KeyedCollection& designLayers) {
    if (!o.NamePartList) o.NamePartList = KeyedCollection::New();
    if (!o.ExtPartList) o.ExtPartList = KeyedCollection::New();
    o.NamePartList->RemoveAll();
    o.ExtPartList->RemoveAll();
    o.NamePartIndex = o.ExtPartIndex = -1;
    o.NamePartText.clear();
    o.ExtPartText.clear();
    if (designLayers.Count() == 0) return;

    int baseChoice = -1, overlayChoice = -1, firstChoice = -1, lastChoice = -1, withoutChoice = -1;
    if (o.VaryBaseIcons) baseChoice = AppendNamePart(o, o.IconSelectionText);
    if (o.VaryOverlays) overlayChoice = AppendNamePart(o, o.OverlaySelectionText);

    if (o.VaryBaseIcons && o.VaryOverlays) {
        o.NamePartIndex = o.NamePartList->Count() > 0 ? 0 : -1;
        o.ExtPartIndex = o.ExtPartList->Count() > 1 ? 1 : -1;
    } else {
        // Library icons from the bottom layer up: the lowest is the first choice, the highest the last.
        for (int j = designLayers.Count() - 1; j >= 0; --j) {
            const std::string& key = designLayers.KeyAt(j);
            if (!IsImageIdKey(key) && !(key == kOverlayKey && !o.VaryOverlays)) continue;
            auto layer = std::dynamic_pointer_cast<cSVGItem>(designLayers.ItemAt(j).ToObject());
            if (!layer || !layer->Visible()) continue;
            const std::string style = layer->Style();
            if (std::find(std::begin(kBuiltInStyles), std::end(kBuiltInStyles), style) != std::end(kBuiltInStyles))
                continue;
            int row = AppendNamePart(o, layer->FriendlyName());
            if (row < 0) continue;
            if (firstChoice < 0) firstChoice = row;
            lastChoice = row;
        }
        // One entry alone offers no second part.
        if (o.ExtPartList->Count() < 2) o.ExtPartList->RemoveAll();
        if (o.ExtPartList->Count() >= 1 && !o.VaryOverlays && !o.WithoutText.empty()) {
            withoutChoice = o.ExtPartList->IndexOfKey(o.WithoutText);
            if (withoutChoice < 0) withoutChoice = o.ExtPartList->Add(Variant(o.WithoutText), o.WithoutText);
        }

        o.NamePartIndex = baseChoice >= 0 ? baseChoice : firstChoice >= 0 ? firstChoice : overlayChoice;
        for (int choice : {overlayChoice, lastChoice, firstChoice, withoutChoice}) {
            if (choice >= 0 && choice < o.ExtPartList->Count()) {
                o.ExtPartIndex = choice;
                break;
            }
        }
    }
    o.NamePartText = RowText(*o.NamePartList, o.NamePartIndex);
    o.ExtPartText = RowText(*o.ExtPartList, o.ExtPartIndex);
}

} // namespace pv
