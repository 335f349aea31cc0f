#include "selection/selection.h"

namespace selection {

void SelectPage(const host::Application& app, const host::Documents& refd, const std::string& workName,
                std::int32_t pageNumber, std::int32_t pageCount) {
  app.ActiveWindow().ActivePane().View().SetType(host::wdPageView);
  host::Selection sel = app.Selection();
  std::int32_t start = 0;
  if (pageNumber == 1) {
    start = refd(workName).Range().Start();
  } else {
    sel.GoTo({.What = host::wdGoToPage, .Which = host::wdGoToAbsolute, .Count = pageNumber, .Name = ""});
    start = sel.Start();
  }
  std::int32_t end = 0;
  if (pageNumber == pageCount) {
    end = refd(workName).Range().End();
  } else {
    sel.GoTo({.What = host::wdGoToPage, .Which = host::wdGoToAbsolute, .Count = pageNumber + 1, .Name = ""});
    end = sel.Start();
    // The page's last character belongs to it (a paragraph mark, the last letter of a word
    // wrapped onto the next page); only a page break that ends the page stays behind, so that
    // the collected pages run on without a break of their own.
    if (refd(workName).Range({.Start = end - 1, .End = end}).Text() == "\f") end = end - 1;
  }
  sel.SetStart(start);
  sel.SetEnd(end);
}

}  // namespace selection
