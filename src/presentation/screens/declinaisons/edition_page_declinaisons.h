#pragma once
// The editing side of a combinations page, plugged into its hooks: cell edits, the date picker,
// the low-stock switch, the stars, the row menu and the title bar's actions. Its objects belong
// to the page.
//
//     brancherEditionDeclinaisons(page);
class EcranSelectionDeclinaisons;

void brancherEditionDeclinaisons(EcranSelectionDeclinaisons* page);
