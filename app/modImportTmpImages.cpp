#include "app/modImportTmpImages.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/cfToolPopUp.h"
#include "app/cwWelcome.h"
#include "app/modDatabaseWatch.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/cwProgressBar.h"

namespace pv {

namespace {

std::function<void(cwWelcome&)>& Observer() {
    static std::function<void(cwWelcome&)> f;
    return f;
}

void MergeBlob(SqliteConnection& cnn, const Bytes& packed) {
    cRecordset rsBlob;
    rsBlob.Content(CryptService::Decompress(packed));
    if (rsBlob.RowCount() > 0) rsBlob.MoveFirst();
    while (!rsBlob.AtEnd()) {
        auto rsImages = cnn.Query("Select * From Images Where 1=0");
        rsImages->AddRow();
        const int n = rsBlob.FieldCount();
        if (n > rsImages->FieldCount()) Raise(vberr::Subscript, "The packed image row has more fields than Images");
        for (int i = 0; i < n; ++i) rsImages->Fields(i).Value(rsBlob.Fields(i).Value());
        rsImages->SaveChanges();
        DoEvents();
        rsBlob.MoveToNext();
    }
}

} // namespace

void SetImportProgressObserver(std::function<void(cwWelcome&)> observer) { Observer() = std::move(observer); }

void ImportTmpImages() {
    auto cnn = Cnn();
    if (!cnn) return;
    auto rs = cnn->Query("Select rowid As BlobRowID, Content From TmpImageBlobs Order By rowid");
    const int total = rs->RowCount();
    if (total <= 0) return;

    // Centred at its size in pixels: 400 x 310 units at the user zoom.
    double left = 0, top = 0;
    CalcCenterTopLeft(400 * UserZoom(), 310 * UserZoom(), left, top);
    cfToolPopUp popup;
    auto welcome = std::make_shared<cwWelcome>();
    popup.ShowWidget(welcome, left, top, 400, 310, true);

    int position = 0;
    try {
        rs->MoveFirst();
        while (!rs->AtEnd()) {
            const Variant rowId = rs->Value("BlobRowID");
            const Bytes packed = rs->Value("Content").ToBytes();
            cnn->BeginTransaction();
            MergeBlob(*cnn, packed);
            // The blob goes with its images, or neither does: a blob left pending is merged again at
            // every start.
            if (!cnn->ExecuteSql("Delete From TmpImageBlobs Where rowid = ?", {rowId}))
                Raise(dberr::Failed, cnn->LastError());
            cnn->CommitTransaction();
            DoEvents();
            ++position;
            const double fraction = double(position) / double(total);
            welcome->PB->Value(float(fraction * 100));
            welcome->PB->Caption(cwProgressBar::PercentText(position, total));
            if (Observer()) Observer()(*welcome);
            rs->MoveToNext();
        }
    } catch (const std::exception& e) {
        try {
            cnn->RollbackTransaction();
        } catch (...) { // the report below tells of the failure; a second one would say nothing new
        }
        popup.Unload();
        const VbError* vb = dynamic_cast<const VbError*>(&e);
        const std::string message = "The pending image data could not be merged completely (" +
                                    std::to_string(total - position) + " of " + std::to_string(total) +
                                    " still pending): " + (vb ? vb->Description() : std::string(e.what()));
        // Damage of the main database, found now, is told once by its watch; so is a read or a write of it
        // that the system refused.
        const bool watched = !cnn->Frozen().empty() || (vb && G().DatabaseWatch &&
                                                        G().DatabaseWatch->Tells(vb->Number(), vb->Description()));
        if (watched) std::fprintf(stderr, "%s: %s\n", ProductName, message.c_str());
        else AppSystemMessage(message);
        return;
    }
    popup.Unload();
}

} // namespace pv
