/*
 * Maps enumeration values to fixed data through switches, and finds a language by trying the
 * values in declaration order. The codes live only in donneesLangue, so the search needs no table
 * of its own.
 */
#include "config/enumerations.h"

DonneesLangue donneesLangue(LangueSupporte langue)
{
    switch (langue) {
    case LangueSupporte::francais:
        return {QStringLiteral("fr"), QStringLiteral("Français"), QStringLiteral("assets/images/drapeaux/drapeau_fr.png")};
    case LangueSupporte::anglais:
        return {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("assets/images/drapeaux/drapeau_en.png")};
    case LangueSupporte::espagnol:
        return {QStringLiteral("es"), QStringLiteral("Español"), QStringLiteral("assets/images/drapeaux/drapeau_es.png")};
    }
    // Reached only by a value outside the cases, such as an integer cast to the type; the
    // recursion stops at once because francais has its own case.
    return donneesLangue(LangueSupporte::francais);
}

LangueSupporte langueDepuisCode(const QString& code)
{
    for (LangueSupporte langue : valeursEnum<LangueSupporte>()) {
        // Case counts: "es" gives espagnol, but "ES" matches nothing and falls back to francais.
        if (donneesLangue(langue).code == code)
            return langue;
    }
    return LangueSupporte::francais;
}

QString cleLibelleSection(SectionMenu section)
{
    switch (section) {
    case SectionMenu::serveurs: return QStringLiteral("menu.serveurs");
    case SectionMenu::configuration: return QStringLiteral("commun.configuration");
    case SectionMenu::marques: return QStringLiteral("commun.marques");
    case SectionMenu::fournisseurs: return QStringLiteral("commun.fournisseurs");
    case SectionMenu::categories: return QStringLiteral("commun.categories");
    case SectionMenu::produits: return QStringLiteral("commun.produits");
    case SectionMenu::attributs: return QStringLiteral("commun.colonnes.attributs");
    case SectionMenu::caracteristiques: return QStringLiteral("commun.colonnes.caracteristiques");
    case SectionMenu::listeAttente: return QStringLiteral("menu.synchronisation");
    }
    // A value without a case yields a null string rather than a key.
    return {};
}
