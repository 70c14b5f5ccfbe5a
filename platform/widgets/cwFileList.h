#pragma once
// The files of a folder that match a pattern. A click on a file selects it and raises Click.
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/widgets/RowListBase.h"

namespace pv {

class cwFileList : public RowListBase {
  public:
    cwFileList();
    std::string TypeName() const override { return "cwFileList"; }

    // The folder without a trailing "/"; setting one that does not exist raises 76.
    const std::string& Path() const { return path_; }
    void Path(const std::string& folder);
    // "*.tpl", or several patterns separated by ";" (without regard to case).
    const std::string& Pattern() const { return pattern_; }
    void Pattern(const std::string& v);
    // The selected file's name, and its full path ("" without a selection).
    std::string FileName() const;
    std::string SelectedName() const;
    int ListCount() const { return int(names_.size()); }
    std::string List(int index) const; // name of a row; a bad index raises 9
    // -1 none; setting it from code selects without raising Click.
    using RowListBase::ListIndex;
    void ListIndex(int v);
    // Reads the folder again and keeps the selected name when it is still there.
    void Refresh();

    Event<> Click;
    Event<> DblClick;

  protected:
    int RowCount() const override { return int(names_.size()); }
    void PaintRow(DrawingContext& CC, int index, double dx, double dy, double alpha, bool selected) override;
    void RowPressed(int index, double x) override;
    void RowDoubleClicked(int index) override;
    void KeyMove(int index) override;

  private:
    void Read(const std::string& keep);
    std::string path_, pattern_ = "*";
    std::vector<std::string> names_;
};

} // namespace pv
