#pragma once
// The application's frame once started, for the rest of the process: the top menu, the page of
// the current section, and the bottom band of the status bar. The nine pages are built with it
// and kept alive in a stack in SectionMenu order, so each keeps its state while another shows.
// It drives the pages through ContratPage and answers the product and category navigation
// forwarders by showing the products page.
//
// A change of interface language reaches it as QEvent::LanguageChange: the servers page, the
// waiting-list page and the bottom band are built anew, while the pages with a contract keep
// their state and retranslate themselves in changeEvent.
#include "config/enumerations.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BarreStatut;
class ContratPage;
class MenuHorizontal;
class QStackedWidget;
class QVBoxLayout;
class ServeurBloc;
class ServiceDebug;

class AccueilScreen : public QWidget {
    Q_OBJECT
public:
    // Builds the page of a section that has a contract (settings and the six entity pages) in
    // `parent` (a finished page given a parent restyles all its widgets); the widget must
    // implement ContratPage.
    using FabriquePage = std::function<QWidget*(SectionMenu, QWidget* parent)>;
    // The wait between showing the products page and handing it a navigation request.
    static constexpr std::chrono::milliseconds attenteNavigationParDefaut{200};

    // The servers page takes the root view's server state holder.
    explicit AccueilScreen(std::shared_ptr<ServeurBloc> serveurBloc, QWidget* parent = nullptr);
    // Tests give their own pages and wait.
    AccueilScreen(std::shared_ptr<ServeurBloc> serveurBloc, FabriquePage fabrique,
                  std::chrono::milliseconds attenteNavigation, QWidget* parent = nullptr);

    SectionMenu sectionActuelle() const { return _section; }
    QWidget* pageActuelle() const;
    // The bottom band (the status bar), replaced at each change of interface language.
    QWidget* bandeInferieure() const { return _bandeInferieure; }

protected:
    void changeEvent(QEvent* evenement) override;

private:
    void _construirePages();
    QWidget* _construirePage(SectionMenu section);
    // The status bar of the bottom band, placed under the key "barre_statut_" + language code.
    BarreStatut* _construireBarreStatut();
    void _reconstruireApresChangementLangue();
    void _remplacerPage(SectionMenu section);

    void _changerSection(SectionMenu section);
    void _notifierPageActive(SectionMenu section);
    void _desactiverAutresPages(SectionMenu section);
    // The contract of a section's page, or nothing when it has none or is gone.
    ContratPage* _contrat(SectionMenu section) const;

    void _enregistrerCallbackNavigationProduit();
    void _enregistrerCallbackNavigationCategorie();
    static QCoro::Task<> _naviguerVersProduit(QPointer<AccueilScreen> ecran, qint64 idProduit,
                                              std::optional<qint64> idCategorieDefaut);
    static QCoro::Task<> _naviguerVersCategorie(QPointer<AccueilScreen> ecran, qint64 idCategorie);

    std::shared_ptr<ServeurBloc> _serveurBloc;
    std::shared_ptr<ServiceDebug> _debug;
    FabriquePage _fabrique;
    std::chrono::milliseconds _attenteNavigation;
    SectionMenu _section = SectionMenu::serveurs;
    // The language the rebuilt pages were built in.
    QString _langueConstruction;
    std::array<QPointer<QWidget>, 9> _poignees;
    QVBoxLayout* _colonne;
    MenuHorizontal* _menu;
    QStackedWidget* _pile;
    QWidget* _bandeInferieure = nullptr;
};
