#pragma once
// The page of a section whose screen is not built yet: its menu label, and a contract that
// does nothing.
#include "config/enumerations.h"
#include "presentation/screens/contrat_page.h"

#include <QWidget>

class QLabel;

class PageProvisoire : public QWidget, public ContratPage {
    Q_OBJECT
public:
    explicit PageProvisoire(SectionMenu section, QWidget* parent = nullptr);

    SectionMenu section() const { return _section; }

    void desactiverPage() override {}
    void onPageDevientVisible() override {}
    QCoro::Task<> naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut) override;
    QCoro::Task<> naviguerVersCategorie(qint64 idCategorie) override;

protected:
    void changeEvent(QEvent* evenement) override;

private:
    SectionMenu _section;
    QLabel* _titre;
};
