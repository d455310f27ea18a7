#pragma once
// What the home screen asks of the pages it keeps alive (the settings page and the six entity
// pages): to stop being the active page, to become it, and to open a product or a category
// (the products page). A page implements it beside QWidget; the home screen reaches it through
// a QPointer and skips a page that is gone.
#include <QCoro/QCoroTask>
#include <QtGlobal>
#include <optional>

class ContratPage {
public:
    virtual ~ContratPage() = default;

    // Another section was chosen.
    virtual void desactiverPage() = 0;
    // The page's section was chosen, also when it was already the current one.
    virtual void onPageDevientVisible() = 0;
    virtual QCoro::Task<> naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut) = 0;
    virtual QCoro::Task<> naviguerVersCategorie(qint64 idCategorie) = 0;
};
