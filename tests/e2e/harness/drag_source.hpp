#pragma once
// Another program to drag from, as a file manager or a browser is: this
// test binary run again with `kDragSourceArgument`, showing a small window
// at the top-left corner of the display that drags one address. A drag
// that starts in the shell's own process is the page's, so the source must
// live in a process of its own.
#include <string>

#include <sys/types.h>

namespace lomir::e2e {

inline constexpr char kDragSourceArgument[] = "--drag-source";

class DragSource {
 public:
  // Starts the source for `uri` (a file's or a link's address).
  explicit DragSource(const std::string& uri);
  ~DragSource();
  DragSource(const DragSource&) = delete;
  DragSource& operator=(const DragSource&) = delete;

  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The source's own side, in the process started for it: shows the window
// and runs until killed (the toolkit's part, in harness/<backend>/).
int run_drag_source(const std::string& uri);

}  // namespace lomir::e2e
