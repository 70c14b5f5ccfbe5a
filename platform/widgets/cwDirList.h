#pragma once
// A folder tree: the current folder's ancestors from "/" down, then its sub folders. A click on a row
// opens that folder and raises Click; setting Path from code raises nothing.
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/widgets/RowListBase.h"

namespace pv {

class cwDirList : public RowListBase {
  public:
    cwDirList();
    std::string TypeName() const override { return "cwDirList"; }

    // The current folder without a trailing "/" ("/" for the root). Setting a folder that does not exist
    // raises 76.
    const std::string& Path() const { return path_; }
    void Path(const std::string& folder);
    // The current folder with a trailing "/".
    std::string PathText() const;
    int ListCount() const { return int(rows_.size()); }
    // The folder of a row (full path); a bad index raises 9.
    std::string List(int index) const;
    // Reads the current folder again (a folder that vanished gives way to its nearest existing parent).
    void Refresh();

    Event<> Click;

  protected:
    int RowCount() const override { return int(rows_.size()); }
    void PaintRow(DrawingContext& CC, int index, double dx, double dy, double alpha, bool selected) override;
    void RowPressed(int index, double x) override;
    void RowKey(int& KeyCode, int Shift) override;
    void KeyMove(int index) override;

  private:
    struct Row {
        std::string path, name;
        int level = 0;
        bool open = false;
    };
    void Build();
    void UserOpen(int index);
    std::string path_;
    std::vector<Row> rows_;
};

} // namespace pv
