/*
 * Builds the button that opens the orders and customers screen; each click looks up the page
 * navigator around the button and pushes a new screen onto it.
 */
#include "presentation/screens/commandes_clients/bouton_commandes_widget.h"

#include "plateforme/traductions.h"
#include "presentation/screens/commandes_clients/commandes_clients_screen.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "presentation/widgets/pictogrammes.h"

BoutonCommandesWidget::BoutonCommandesWidget(QWidget* parent)
    : QPushButton(Pictogrammes::icone(Pictogramme::panier, Qt::white), traduire(QStringLiteral("commun.commandes")), parent)
{
    setObjectName(QStringLiteral("boutonCommandes"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(16, 16));
    setStyleSheet(QStringLiteral("QPushButton { color: white; background: #1565C0; border: none; border-radius: 12px;"
                                 " padding: 3px 10px; font-size: 12px; }"
                                 " QPushButton:hover { background: #1976D2; }"
                                 " QPushButton:focus { border: 2px solid #FFB300; }"));
    connect(this, &QPushButton::clicked, this, &BoutonCommandesWidget::_ouvrirPageCommandes);
}

void BoutonCommandesWidget::_ouvrirPageCommandes()
{
    // The navigator is looked up at the click, so the constructor needs none. When there is none
    // the click does nothing and no screen is created; otherwise the new screen has no parent and
    // goes straight to the navigator.
    if (NavigateurPages* navigateur = NavigateurPages::de(this))
        navigateur->empiler(new CommandesClientsScreen);
}
