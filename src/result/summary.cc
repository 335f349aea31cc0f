#include "result/result.h"

namespace result {

std::string SummaryHeadingText(const std::string& srcFullName, const std::tm& now) {
  const std::string date = ShortDate(now);
  const std::string time = TimeOfDay(now);
  return srcFullName + "\r" + "This summary of changes has been prepared on" + " " + date + " at " + time + "  " +
         "with the help of the" + " " + "Mirabend 1.0";
}

void StartSummary(const accumulator::Refs& refs, const std::string& srcFullName, ui::Clock& clock) {
  refs.refd.Add();
  // From here the temporary document is the accumulator: a failure stores what it holds.
  accumulator::WhileOpen(refs, [&] {
    refs.refwa.ActiveDocument().Range().ParagraphFormat().SetAlignment(host::wdAlignParagraphCenter);
    // Date and time come from one reading of the clock, so that they agree across midnight.
    const std::string heading = SummaryHeadingText(srcFullName, clock.LocalNow());
    refs.refwa.ActiveDocument().Range().InsertAfter(heading);
    refs.refwa.ActiveDocument().Range().Font().SetSize(11);
    refs.refwa.ActiveDocument().Range().SetBold(true);
    refs.refwa.ActiveDocument().Range().Borders().SetEnable(true);
    refs.refwa.ActiveDocument().Range().Borders().Item(host::wdBorderHorizontal).SetLineStyle(host::wdLineStyleNone);
    refs.refwa.ActiveDocument().Range().InsertAfter("\r");
    refs.refwa.Selection().Collapse(host::wdCollapseEnd);
    const std::int32_t E = refs.refwa.ActiveDocument().Content().End();
    refs.refwa.ActiveDocument().Range({.Start = E - 1, .End = E}).Borders().SetEnable(false);
  });
  accumulator::CloseAccumulator(refs);
}

}  // namespace result
