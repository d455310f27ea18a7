/*
 * Builds front-office addresses from a shop profile and an entity's id, and hands addresses to the
 * desktop to open. The builders share one base address, derived afresh from the profile on each
 * call, and append an index.php query to it. Opening is independent of them: it accepts any text,
 * filters it by scheme and reports failure through its result.
 */
#include "services/utils/service_navigation_web.h"

#include "entites/categorie.h"
#include "entites/declinaison_produit.h"
#include "entites/fournisseur.h"
#include "entites/marque.h"
#include "entites/produit.h"
#include "entites/serveur.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>
#include <stdexcept>

namespace {

const QString sourceNavigationWeb = QStringLiteral("ServiceNavigationWeb");

} // namespace

ServiceNavigationWeb::ServiceNavigationWeb(std::shared_ptr<ServiceDebug> debug) : _serviceDebug(std::move(debug)) {}

QString ServiceNavigationWeb::obtenirUrlBase(const Serveur& serveur)
{
    if (serveur.urlApi.isEmpty())
        return QStringLiteral("http://") + serveur.adresse;
    // Only the scheme, host, port and path reach the browser: a key written as user info, a
    // query or a fragment of the profile's address stay here.
    QUrl url(serveur.urlApi);
    url.setUserInfo(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    QString chemin = url.path();
    // Anchored at the end, so only a final "/api" or "/api/" goes: "/boutique/api/" becomes
    // "/boutique", while "/api/boutique" stays whole.
    static const QRegularExpression finApi(QStringLiteral("/api/?$"));
    chemin.remove(finApi);
    url.setPath(chemin);
    // The builders append text that starts with "/index.php", so a path such as "/boutique/" must
    // lose its last slash here.
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
}

QString ServiceNavigationWeb::construireUrlPageCategories(const Serveur& serveur) const
{
    return obtenirUrlBase(serveur) + QStringLiteral("/index.php?controller=category");
}

QString ServiceNavigationWeb::construireUrlProduit(const Serveur& serveur, const Produit& produit,
                                                   const std::optional<DeclinaisonProduit>& declinaison) const
{
    QString url = obtenirUrlBase(serveur) + QStringLiteral("/index.php?id_product=") + QString::number(produit.idProduit)
                  + QStringLiteral("&controller=product");
    // Product 42 with combination 7 gives
    // "?id_product=42&controller=product&id_product_attribute=7"; without a combination the last
    // parameter is left out.
    if (declinaison)
        url += QStringLiteral("&id_product_attribute=") + QString::number(declinaison->idDeclinaison);
    return url;
}

QString ServiceNavigationWeb::construireUrlCategorie(const Serveur& serveur, const Categorie& categorie) const
{
    return obtenirUrlBase(serveur) + QStringLiteral("/index.php?id_category=") + QString::number(categorie.idCategorie)
           + QStringLiteral("&controller=category");
}

QString ServiceNavigationWeb::construireUrlMarque(const Serveur& serveur, const Marque& marque) const
{
    return obtenirUrlBase(serveur) + QStringLiteral("/index.php?id_manufacturer=") + QString::number(marque.idMarque)
           + QStringLiteral("&controller=manufacturer");
}

QString ServiceNavigationWeb::construireUrlFournisseur(const Serveur& serveur, const Fournisseur& fournisseur) const
{
    return obtenirUrlBase(serveur) + QStringLiteral("/index.php?id_supplier=")
           + QString::number(fournisseur.idFournisseur) + QStringLiteral("&controller=supplier");
}

QString ServiceNavigationWeb::construireUrlPageMarques(const Serveur& serveur) const
{
    // The same controller as construireUrlMarque, but without an id, so the address names no
    // particular brand.
    return obtenirUrlBase(serveur) + QStringLiteral("/index.php?controller=manufacturer");
}

QString ServiceNavigationWeb::construireUrlPageFournisseurs(const Serveur& serveur) const
{
    return obtenirUrlBase(serveur) + QStringLiteral("/index.php?controller=supplier");
}

QString ServiceNavigationWeb::construireUrlPageProduits(const Serveur& serveur) const
{
    // The front office has no page of every product; the home category (2 on every shop the
    // installer made) is the catalogue's entry page and lists its products.
    return obtenirUrlBase(serveur) + QStringLiteral("/index.php?id_category=2&controller=category");
}

// False has three sources: a scheme that is not accepted and a refusal by the platform, both
// unlogged, and an unreadable address, which is logged. Callers need no handler for a bad address.
QCoro::Task<bool> ServiceNavigationWeb::ouvrirUrl(QString adresse)
{
    try {
        // Strict parsing rejects malformed text instead of repairing it. An address without a
        // scheme can still parse as a relative one, hence the separate test on the scheme.
        const QUrl url(adresse, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            throw std::invalid_argument(("adresse illisible: " + adresse.toStdString()));
        const QString schema = url.scheme().toLower();
        // A mail link (the bug report's fallback) goes to the mail program; it needs a recipient.
        if (schema == QLatin1String("mailto")) {
            // A mail link keeps its recipient in the path and has no host, so it has to be settled
            // before the host check below, which would reject it.
            if (url.path().isEmpty())
                throw std::invalid_argument(("lien de courriel sans destinataire: " + adresse.toStdString()));
            co_return QDesktopServices::openUrl(url);
        }
        // Otherwise only web pages: a "file:" or "javascript:" address is never handed to the platform.
        if (schema != QLatin1String("http") && schema != QLatin1String("https"))
            co_return false;
        if (url.host().isEmpty())
            throw std::invalid_argument(("adresse sans hôte: " + adresse.toStdString()));
        co_return QDesktopServices::openUrl(url);
    } catch (const std::exception& erreur) {
        // The exceptions thrown above end here: their text goes into the translated message and is
        // also passed on raw, while the caller only receives false.
        const QString texte = QString::fromUtf8(erreur.what());
        _serviceDebug->erreur(traduire(QStringLiteral("erreurs.erreur_generale"),
                                       {{QStringLiteral("details"), QStringLiteral("ouverture URL: ") + texte}}),
                              sourceNavigationWeb, std::nullopt, texte);
        co_return false;
    }
}
