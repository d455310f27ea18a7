/*
 * Holds the rules attached to field names: what may be typed, which keyboard is proposed and which
 * values are accepted. The name sets below drive these choices; their tests run in a fixed order
 * and the first match wins. Configured length limits come first for typing but last for
 * validation. A field that matches nothing gets no filter, the text keyboard and no error. The end
 * of the code uses the same decimal reader as validation, and passes an edited cell on with its
 * row id.
 */
#include "presentation/widgets/helper_screen.h"

#include "config/enumerations.h"
#include "config/limites_longueur_champs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/changement_cellule.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/saisie_decimale.h"
#include "services/core/gestionnaire_configuration_methodes.h"

#include <QSet>

namespace {

// Digits only: codes that are no numbers.
const QSet<QString>& champsChiffresSaisie()
{
    static const QSet<QString> champs{QStringLiteral("telephone"), QStringLiteral("codePostal")};
    return champs;
}

const QSet<QString>& champsEntiersSaisie()
{
    static const QSet<QString> champs{QStringLiteral("stock"), QStringLiteral("quantity"), QStringLiteral("position"),
                                      QStringLiteral("minimal_quantity"), QStringLiteral("low_stock_threshold")};
    return champs;
}

const QSet<QString>& champsDecimaux()
{
    // Shared by the typing filters, the keyboard choice and the validation, so a new name affects
    // all three. The lookup is case-sensitive, hence both prixTtc and prixTTC.
    static const QSet<QString> champs{
        QStringLiteral("prix"),          QStringLiteral("prixTtc"),           QStringLiteral("prixAchat"),
        QStringLiteral("poids"),         QStringLiteral("montant"),           QStringLiteral("prixTTC"),
        QStringLiteral("prixHT"),        QStringLiteral("prixGros"),          QStringLiteral("reduction"),
        QStringLiteral("price"),         QStringLiteral("wholesale_price"),   QStringLiteral("ecotax"),
        QStringLiteral("unit_price_impact"), QStringLiteral("weight"),        QStringLiteral("largeur"),
        QStringLiteral("hauteur"),       QStringLiteral("profondeur"),        QStringLiteral("unitPriceRatio"),
        QStringLiteral("additionalShippingCost")};
    return champs;
}

const QSet<QString>& champsNoms()
{
    static const QSet<QString> champs{QStringLiteral("name"),  QStringLiteral("nom"),         QStringLiteral("value"),
                                      QStringLiteral("valeur"), QStringLiteral("public_name"), QStringLiteral("nom_public")};
    return champs;
}

const QSet<QString>& champsClavierTelephone()
{
    // position gets the telephone keyboard here, while its typing filter is the integer one.
    static const QSet<QString> champs{QStringLiteral("telephone"), QStringLiteral("position")};
    return champs;
}

const QSet<QString>& champsClavierNombre()
{
    static const QSet<QString> champs{QStringLiteral("codePostal"), QStringLiteral("stock"), QStringLiteral("quantity"),
                                      QStringLiteral("minimal_quantity"), QStringLiteral("low_stock_threshold")};
    return champs;
}

const QSet<QString>& champsEntiersValidation()
{
    // Separate from the typing set: it also knows the spellings minimalQuantity and
    // lowStockThreshold.
    static const QSet<QString> champs{QStringLiteral("quantity"),          QStringLiteral("stock"),
                                      QStringLiteral("minimal_quantity"),  QStringLiteral("minimalQuantity"),
                                      QStringLiteral("low_stock_threshold"), QStringLiteral("lowStockThreshold"),
                                      QStringLiteral("position")};
    return champs;
}

// Both limits are inclusive: 999999999 passes and 1000000000 is refused.
constexpr qint64 entierMaximal = 999999999;
constexpr double decimalMaximal = 999999999.99;
constexpr int longueurIsbn = 13;

QString texteTropGrand(const QString& maximum)
{
    return traduire(QStringLiteral("erreurs.valeur_numerique_trop_grande"), {{QStringLiteral("max"), maximum}});
}

} // namespace

// An empty result means that no limit is defined for the field, which is not the same as a limit
// of 0.
std::optional<int> HelperScreen::lireLimiteLongueur(const QString& champ)
{
    const QHash<QString, int> limites = LimitesLongueurChamps::lire();
    const auto trouvee = limites.constFind(champ);
    if (trouvee == limites.constEnd())
        return std::nullopt;
    return *trouvee;
}

std::optional<FiltresSaisie> HelperScreen::lireInputFormattersColonne(const QString& champ, bool estModeApi)
{
    // A field with a limit stops here: it gets the length and, in API mode, digits only. The name
    // sets below are not consulted for it.
    if (const std::optional<int> limite = lireLimiteLongueur(champ)) {
        FiltresSaisie filtres;
        filtres.chiffresSeulement = estModeApi;
        filtres.longueurMax = limite;
        return filtres;
    }
    FiltresSaisie filtres;
    if (champsChiffresSaisie().contains(champ))
        filtres.chiffresSeulement = true;
    else if (champsEntiersSaisie().contains(champ))
        filtres.entier = true;
    else if (champsDecimaux().contains(champ))
        filtres.decimal = true;
    else if (champsNoms().contains(champ))
        filtres.caracteresRefuses = QRegularExpression(QStringLiteral("[;=#{}]"));
    else
        return std::nullopt;
    return filtres;
}

// poids is left out of the decimal keyboard and falls through to the text one, although its typing
// filter is decimal.
TypeClavier HelperScreen::lireTypeClavier(const QString& champ)
{
    if (champsClavierTelephone().contains(champ))
        return TypeClavier::telephone;
    if (champsClavierNombre().contains(champ))
        return TypeClavier::nombre;
    if (champsDecimaux().contains(champ) && champ != QLatin1String("poids"))
        return TypeClavier::decimal;
    return TypeClavier::texte;
}

// Hints guide input methods such as on-screen keyboards; they do not filter a physical one, which
// is the work of FiltresSaisie. Without a default case, the compiler can warn about an unhandled
// enumerator.
Qt::InputMethodHints HelperScreen::indicesClavier(TypeClavier type)
{
    switch (type) {
    case TypeClavier::telephone:
        return Qt::ImhDialableCharactersOnly;
    case TypeClavier::nombre:
        return Qt::ImhDigitsOnly;
    case TypeClavier::decimal:
        return Qt::ImhFormattedNumbersOnly;
    case TypeClavier::texte:
        break;
    }
    return Qt::ImhNone;
}

// Returns the translated error, or nothing when the value is accepted. Fields in neither numeric
// set are checked only against their configured length, if they have one.
std::optional<QString> HelperScreen::validerValeurNumerique(const QString& champ, const QString& valeur, bool estModeApi)
{
    if (champsEntiersValidation().contains(champ)) {
        bool ok = false;
        const qint64 nombre = valeur.toLongLong(&ok);
        // An empty text fails the conversion too, as does "12.5", so both give the invalid-value
        // error.
        if (!ok)
            return traduire(QStringLiteral("erreurs.valeur_numerique_invalide"));
        if (nombre > entierMaximal)
            return texteTropGrand(QString::number(entierMaximal));
        return std::nullopt;
    }
    if (champsDecimaux().contains(champ)) {
        // "nan" and "inf" are no numbers a shop can store: the shared rule refuses them.
        const std::optional<double> nombre = SaisieDecimale::lire(valeur);
        if (!nombre)
            return traduire(QStringLiteral("erreurs.valeur_numerique_invalide"));
        // The maximum is written as text because QString::number would by default shorten this
        // double to "1e+09".
        if (*nombre > decimalMaximal)
            return texteTropGrand(QStringLiteral("999999999.99"));
        return std::nullopt;
    }
    if (const std::optional<int> limite = lireLimiteLongueur(champ)) {
        static const QRegularExpression chiffres(QStringLiteral("^\\d+$"));
        // The pattern needs at least one digit, so the empty value is let through explicitly and
        // the field can be cleared.
        if (estModeApi && !valeur.isEmpty() && !chiffres.match(valeur).hasMatch())
            return traduire(QStringLiteral("erreurs.chiffres_uniquement"));
        // A value of exactly the limit passes.
        if (valeur.size() > *limite)
            return traduire(QStringLiteral("erreurs.longueur_max_depassee"), {{QStringLiteral("max"), QString::number(*limite)}});
    }
    return std::nullopt;
}

// Pads a short isbn with leading zeros to 13 characters, in API mode only: "1234567890" becomes
// "0001234567890". An empty result means that the value stays as it is, which covers other fields,
// empty text and values already 13 characters or longer.
std::optional<QString> HelperScreen::normaliserIdentifiantProduit(const QString& champ, const QString& valeur,
                                                                  bool estModeApi)
{
    if (!estModeApi || champ != QLatin1String("isbn") || valeur.isEmpty() || valeur.size() >= longueurIsbn)
        return std::nullopt;
    return valeur.rightJustified(longueurIsbn, u'0');
}

// Two of the configured methods count as API mode. The setting is read again at each call, so a
// change takes effect without a restart.
bool HelperScreen::estModeApiPourProduits()
{
    const MethodeOperation methode =
        obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(TypeOperation::modifierProduit);
    return methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
}

// Finds the id of the edited row, then waits for surChangement to finish. A row without an "id"
// entry is ignored. surChangement is called without a test, so the caller must supply one.
QCoro::Task<> HelperScreen::gererSoumissionCellule(
    ChangementCellule changement,
    std::function<QCoro::Task<>(qint64 id, QString champ, QVariant ancienne, QVariant nouvelle)> surChangement)
{
    if (!changement.ligne.contains(QStringLiteral("id")))
        co_return;
    const QVariant cellule = changement.ligne.value(QStringLiteral("id"));
    qint64 id = 0;
    switch (cellule.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        id = cellule.toLongLong();
        break;
    default: {
        // Other types go through their text: "42" gives 42, and unreadable text gives 0, which is
        // still passed on.
        bool ok = false;
        id = cellule.toString().toLongLong(&ok);
        if (!ok)
            id = 0;
    }
    }
    co_await surChangement(id, changement.champ, changement.ancienneValeur, changement.nouvelleValeur);
}

// Uses the reader that validerValeurNumerique relies on, so both understand a text the same way.
std::optional<double> HelperScreen::lireDecimal(const QString& texte)
{
    return SaisieDecimale::lire(texte);
}
