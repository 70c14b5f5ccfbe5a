#pragma once
// The export items of a design and the batch export, apart from the view that shows them. Both work on
// a copy of the design taken when they are made: an item's base icon and overlay go into the copy's
// layers, the layers that follow them are rebuilt, and the design renderer draws the copy. The live
// design, its history and the views never see an item.
//
//   ExportItems  the items (base icon x overlay, base icons changing fastest) drawn at any size: the
//                preview tiles and the run
//   ExportJob    the run: every item drawn, finished and written through the format table, with its
//                name, the overwrite question, progress and Stop told to whoever runs it
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/ExportFormats.h"
#include "export/ExportOptions.h"

namespace pv {

class cDesign;
class DrawingContext;
class DrawingSurface;
struct cPreviewItem;

class ExportItems {
public:
    // varyBaseIcons: the items step through the base icons into the layer "_BaseIco"; varyOverlays:
    // through the overlay icons into "_Overlay". outlineResolution: the side at which the copy traces
    // clip-with-icon outlines (0: the design's own).
    ExportItems(const cDesign& design, bool varyBaseIcons, bool varyOverlays, int32_t outlineResolution = 0);
    ~ExportItems();
    ExportItems(const ExportItems&) = delete;
    ExportItems& operator=(const ExportItems&) = delete;

    // Base icons x overlays; 1 when neither varies, 0 with an empty selection that varies.
    int Count() const;
    // Base-icon and overlay index of the item.
    std::pair<int, int> Indices(int item) const;
    // The names of the item's icons (what does not vary stays empty), without drawing it.
    void Names(int item, cPreviewItem& record) const;
    // Puts the item's icons into the copy (their names into the record), rebuilds the layers that
    // follow them and draws the copy into cc at side x side. Raises 9999 for an item past the icons.
    // keepClipPaths (when given) is set when a drawn layer clips, so that its clip paths must stay in
    // the SVG text.
    void Draw(int item, cPreviewItem& record, DrawingContext& cc, double side, bool* keepClipPaths = nullptr);

private:
    std::unique_ptr<cDesign> copy_;
    bool varyBaseIcons_, varyOverlays_;
};

// What one run writes, read from the view's controls when it starts.
struct ExportJobSettings {
    // The file names: the name options with what varies; Folder is the box's text.
    ExportOptions Names;
    // The folder every file goes to (the export folder of the options).
    std::string Folder;
    const ExportFormat* Format = nullptr;
    int Width = 32, Height = 32;  // the requested picture (the format's source side for icons)
    bool AdjustSize = false;      // trims every picture to its drawn pixels
    bool ColorsInPercent = false; // SVG: keeps the percent colours
    ExportWriteSettings Write;
    // SVG without clipping layers: takes the clip paths out of the text; none keeps them.
    std::function<std::string(const std::string&)> RemoveClipPaths;
};

// What the job tells and asks while it runs.
struct ExportJobEvents {
    std::function<void()> LetPendingEventsRun;                      // once before every item
    std::function<void(const std::shared_ptr<cPreviewItem>&)> ItemStarted; // its record, names still empty
    std::function<void(const std::string& fileName)> ItemNamed;     // the file name built for it
    // The file exists: 6 write, 5 write this and every later one, 2 end the run; any other answer
    // keeps the file and the run goes on.
    std::function<int(const std::string& fileName)> AskOverwrite;
    std::function<void(int done, int count)> Progress;              // after every item answered
};

// The file an item could not be written to, and the system's error code behind it (0: none, the
// picture itself failed).
struct ExportSaveFailure {
    std::string Path;
    int SystemCode = 0;
};

// The text key that names the cause of a failed write (no space, no permission, a path too long, a
// folder in the way), or "" for any other cause.
std::string SaveFailureCauseKey(int systemCode);

class ExportJob {
public:
    enum class End { Finished, Stopped, Cancelled, SaveError };

    ExportJob(const cDesign& design, ExportJobSettings settings);
    ~ExportJob();

    int Count() const { return items_.Count(); }
    // The side of the square canvas of every item: the format's source side, else the larger of the
    // requested width and height (both equal to it when the picture is trimmed).
    int CanvasSide() const;
    // Takes effect before the next item; the item being written is finished first.
    void Stop() { stop_ = true; }
    // Every item in turn. A failure while an item is finished or written ends the run with SaveError
    // (files written before stay; Failure tells which file and why); any other failure is raised.
    End Run(const ExportJobEvents& events);
    const ExportSaveFailure& Failure() const { return failure_; }
    // The finished picture of one drawn canvas, as the format writes it.
    ExportPicture Finish(const std::shared_ptr<DrawingSurface>& canvas, bool keepClipPaths) const;

private:
    ExportJobSettings settings_;
    ExportItems items_;
    ExportSaveFailure failure_;
    bool stop_ = false;
};

} // namespace pv
