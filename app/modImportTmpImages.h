#pragma once
// Start-up merge of pending image data: every packed recordset in TmpImageBlobs is added to Images,
// with a progress popup meanwhile.
#include <functional>

namespace pv {

class cwWelcome;

// Each stored recordset is merged and removed from TmpImageBlobs in one transaction, so it is merged
// exactly once. A failure rolls that transaction back, closes the popup and is reported; the
// recordsets merged before it stay merged, the failing one and those after it stay pending.
void ImportTmpImages();

// Called after each merged recordset with the popup (tests watch the progress).
void SetImportProgressObserver(std::function<void(cwWelcome&)> observer);

} // namespace pv
