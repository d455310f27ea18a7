#include "presentation/screens/application_quorbelin.h"

#include "plateforme/localisateur_services.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/initialisation_screen.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "services/localisation/editeur_riche_localisation.h"

#include <QScreen>
#include <QWindow>
#include <QStackedWidget>

ApplicationQuorbelin::ApplicationQuorbelin(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quorbelin"));
    // The description editor's own texts follow the interface language.
    EditeurRicheLocalisationDelegate::suivreLangueInterface(this);
    auto* pile = new QStackedWidget;
    pile->addWidget(new InitialisationScreen);
    // Full pages go over the home screen on this stack.
    new NavigateurPages(pile);
    setCentralWidget(pile);
}

void ApplicationQuorbelin::afficherFenetre()
{
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    resize(1000, 700);
    // The frame is what is centred (a window is placed by its frame's corner): its margins are
    // known once the native window exists, where the platform tells them before showing.
    create();
    if (const QScreen* ecran = screen()) {
        const QMargins marges = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        QRect cadre(QPoint(), size().grownBy(marges));
        cadre.moveCenter(ecran->availableGeometry().center());
        move(cadre.topLeft());
    }
    setMinimumSize(750, 700);
    show();
    raise();
    activateWindow();
}

std::shared_ptr<ServeurBloc> ApplicationQuorbelin::serveurBloc()
{
    if (!_serveurBloc)
        _serveurBloc = obtenirInstance<ServeurBloc>();
    return _serveurBloc;
}
