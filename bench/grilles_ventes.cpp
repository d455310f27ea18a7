// The orders and customers grids against a plain loop: 50,000 orders and 50,000 customers
// (1,000 with "--petit"), turned into the grids' rows (state chips, amounts, dates) and handed
// to their models, then every cell read through data() for the roles the view paints with and
// sorts by, against the same texts built directly from the entities in a loop. Then the rows'
// memory, and both grids paged through from top to bottom as the program draws them.
#include "support_grilles.h"

#include "entites/client.h"
#include "plateforme/traductions.h"
#include "presentation/screens/commandes_clients/colonnes_ventes.h"
#include "presentation/screens/commandes_clients/formats_ventes.h"
#include "presentation/theme_application.h"
#include "presentation/widgets/helper_screen.h"

namespace {

QList<StatutCommande> statutsBench()
{
    QList<StatutCommande> statuts;
    const char* noms[] = {"En attente du paiement par chèque", "Paiement accepté", "Expédié", "Livré", "Annulé"};
    const QRgb couleurs[] = {0xFF34209E, 0xFF3498D8, 0xFF01B887, 0xFF108510, 0xFFE74C3C};
    for (int i = 0; i < 5; ++i) {
        StatutCommande s;
        s.idStatutCommande = i + 1;
        s.nom = QString::fromUtf8(noms[i]);
        s.couleur = QColor::fromRgba(couleurs[i]);
        statuts.append(s);
    }
    return statuts;
}

QList<Commande> commandesBench(int nombre, const QList<StatutCommande>& statuts)
{
    const DateHeure depart = DateHeure::local(2025, 1, 1, 8, 0);
    QList<Commande> commandes;
    commandes.reserve(nombre);
    for (int i = 0; i < nombre; ++i) {
        Commande c;
        c.idCommande = nombre - i;
        if (i % 7)
            c.reference = QStringLiteral("XKBK%1").arg(i, 5, 10, QLatin1Char('0'));
        c.idCustomer = i % 900;
        if (i % 3)
            c.nomClient = QStringLiteral("Prénom%1 Nom%1").arg(i % 900);
        c.totalPaidTaxIncl = 10.0 + (i % 1000) * 1.37;
        c.currentState = i % 6;
        // One order in two carries its state record; the others are looked up, some in vain.
        if (i % 2 && c.currentState > 0)
            c.statut = statuts.at(static_cast<int>(c.currentState) - 1);
        c.dateCreation = depart.ajouterSecondes(static_cast<std::int64_t>(i) * 613);
        c.payment = i % 2 ? QStringLiteral("Chèque") : QStringLiteral("Virement bancaire");
        commandes.append(c);
    }
    return commandes;
}

QList<Client> clientsBench(int nombre)
{
    const DateHeure depart = DateHeure::local(2019, 3, 1, 10, 0);
    QList<Client> clients;
    clients.reserve(nombre);
    for (int i = 0; i < nombre; ++i) {
        Client c;
        c.idClient = i + 1;
        c.nom = QStringLiteral("Nom%1").arg(i);
        c.prenom = QStringLiteral("Prénom%1").arg(i);
        c.email = QStringLiteral("client.%1@example.test").arg(i);
        c.active = i % 5 != 0;
        c.dateCreation = depart.ajouterSecondes(static_cast<std::int64_t>(i) * 1877);
        c.nombreCommandes = i % 13;
        clients.append(c);
    }
    return clients;
}

long long sommeVentes(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
        return static_cast<long long>(v.toDouble() * 100);
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong() % 1000003;
    case QMetaType::QString:
        return v.toString().size();
    case QMetaType::QVariantList: {
        // An amount travels with its currency's code.
        long long somme = 0;
        for (const QVariant& element : v.toList())
            somme += sommeVentes(element);
        return somme;
    }
    default:
        return 0;
    }
}

// Every cell of the model through data(): its text, its sort value, its alignment.
long long lireModele(const ModeleGrille& modele)
{
    return bench::lireCellules(modele, [](const ModeleGrille& m, const QModelIndex& index) {
        const long long somme = sommeVentes(m.data(index, Qt::DisplayRole)) + sommeVentes(m.data(index, ModeleGrille::RoleTri));
        benchmark::DoNotOptimize(m.data(index, Qt::TextAlignmentRole));
        benchmark::DoNotOptimize(m.data(index, Qt::BackgroundRole));
        return somme;
    });
}

// A read-only grid of the sales pages, rows `hauteur` pixels high, paged through.
tests::EcartsDefilement defilerVentes(QList<ColonneGrille> colonnes, QList<LigneGrille> lignes, int hauteur)
{
    OptionsDataGrid options;
    options.configuration = HelperScreen::obtenirConfigurationGrilleLecture(hauteur);
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(false, std::move(colonnes), 1, std::move(lignes),
                                                                     std::move(options));
    return bench::defiler(grille, {1400, 900}, std::chrono::milliseconds(5));
}

} // namespace

int main(int argc, char** argv)
{
    bench::ProgrammeGrille programme(argc, argv);
    if (programme.argumentsInconnus)
        return 1;
    const bench::Options& options = programme.options;
    const int nombre = programme.nombre;
    Traductions::instance().changerLangue(QStringLiteral("fr"));

    const QList<StatutCommande> statuts = statutsBench();
    QHash<qint64, StatutCommande> statutsParId;
    for (const StatutCommande& s : statuts)
        statutsParId.insert(s.idStatutCommande, s);
    const QList<Commande> commandes = commandesBench(nombre, statuts);
    const QList<Client> clients = clientsBench(nombre);

    ModeleGrille modeleCommandes(ColonnesVentes::colonnesCommandes());
    modeleCommandes.definirEditable(false);
    ModeleGrille modeleClients(ColonnesVentes::colonnesClients());
    modeleClients.definirEditable(false);

    bench::Comparaison comparaisonCommandes = bench::comparaisonBoucle();
    bench::comparer(
        "grilleCommandes", options.repetitions, &comparaisonCommandes,
        [&] {
            modeleCommandes.definirLignes(ColonnesVentes::lignesCommandes(commandes, statutsParId));
            return lireModele(modeleCommandes);
        },
        [&] {
            long long somme = 0;
            for (const Commande& c : commandes) {
                std::optional<StatutCommande> etat = c.statut;
                if (!etat) {
                    const auto trouve = statutsParId.constFind(c.currentState);
                    if (trouve != statutsParId.cend())
                        etat = *trouve;
                }
                const QString reference = FormatsVentes::reference(c);
                const QString client = FormatsVentes::nomClient(c);
                const QString date = FormatsVentes::dateHeure(c.dateCreation);
                const qint64 couleur = FormatsVentes::couleurStatut(etat).rgba();
                // Each column's text and sort value, as the model gives them.
                // The amount is a number written when drawn: the model gives it, not its text.
                somme += 2 * reference.size() + 2 * client.size() + 2 * static_cast<long long>(c.totalPaidTaxIncl * 100) + (etat ? 2 * etat->nom.size() : 0)
                         + 2 * (couleur % 1000003) + date.size()
                         + c.dateCreation.microsecondesDepuisEpoque() % 1000003 + 2 * c.payment.size();
            }
            return somme;
        });
    bench::Comparaison comparaisonClients = bench::comparaisonBoucle();
    bench::comparer(
        "grilleClients", options.repetitions, &comparaisonClients,
        [&] {
            modeleClients.definirLignes(ColonnesVentes::lignesClients(clients));
            return lireModele(modeleClients);
        },
        [&] {
            long long somme = 0;
            for (const Client& c : clients) {
                const QString date = FormatsVentes::date(c.dateCreation);
                somme += 2 * (c.idClient % 1000003) + 2 * c.nom.size() + 2 * c.prenom.size() + 2 * c.email.size()
                         + 2 * (c.active ? 1 : 0) + date.size() + c.dateCreation.microsecondesDepuisEpoque() % 1000003
                         + 2 * (c.nombreCommandes % 1000003);
            }
            return somme;
        });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool concluant = bench::conclure("grilleCommandes", comparaisonCommandes);
    concluant = bench::conclure("grilleClients", comparaisonClients) && concluant;

    // The rows' memory: built once more, the allocator's count before and after.
    modeleCommandes.definirLignes({});
    modeleClients.definirLignes({});
    bench::mesurerMemoire(
        "grilleCommandes", [&] { return ColonnesVentes::lignesCommandes(commandes, statutsParId); },
        modeleCommandes.columnCount());
    bench::mesurerMemoire(
        "grilleClients", [&] { return ColonnesVentes::lignesClients(clients); }, modeleClients.columnCount());

    // Paging through the real grids as the program draws them.
    appliquerThemeApplication(programme.application);
    const tests::EcartsDefilement commandesDefilees = defilerVentes(
        ColonnesVentes::colonnesCommandes(), ColonnesVentes::lignesCommandes(commandes, statutsParId), 56);
    const tests::EcartsDefilement clientsDefiles =
        defilerVentes(ColonnesVentes::colonnesClients(), ColonnesVentes::lignesClients(clients), 48);
    bool fluide = bench::defilementFluide("grilleCommandes", "lignes", nombre, commandesDefilees, options.petit);
    fluide = bench::defilementFluide("grilleClients", "lignes", nombre, clientsDefiles, options.petit) && fluide;
    return concluant && fluide ? 0 : 1;
}
