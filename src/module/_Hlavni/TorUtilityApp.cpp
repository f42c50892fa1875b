// The module's entry: the application object answering the host's lifecycle messages.
#include <memory>

#include "CTorReactors.h"
#include "_Hlavni/TabulkaPrikazu.h"
#include "_Hlavni/TorLisp.h"
#include "_Hlavni/Verze.h"
#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"

namespace {

// Lifecycle messages of the host.
enum Zprava : int {
    kInitAppMsg = 1,
    kUnloadAppMsg = 2,
    kLoadDwgMsg = 3,
    kUnloadDwgMsg = 4,
    kInvkSubrMsg = 5,
};
constexpr int kUspech = 0;

class CTorUtilityApp {
public:
    int Zprava(int zprava) {
        switch (zprava) {
            case kInitAppMsg: return Inicializace();
            case kUnloadAppMsg: return Uvolneni();
            case kLoadDwgMsg: return NactenVykres();
            case kUnloadDwgMsg: return ZavrenVykres();
            case kInvkSubrMsg: return VolaniFunkce();
            default: return kUspech;
        }
    }

    CTorBaseNastav* Nastaveni() const { return nastaveni_.get(); }

private:
    int Inicializace() {
        try {
            nastaveni_ = std::make_unique<CTorBaseNastav>();
            Registruj(kSkupinaNastaveni, PrikazyNastaveni());
            Registruj(kSkupinaUtilit, PrikazyUtilit());
            filtr_ = cad::editor::host().modules().registerFilter(FiltrZprav);
            TiskniText(L"\nÚspěšně načteny Tarbenovy Vuvazoz verze: %ls (pro BricsCAD 2022) - sestavení %i\nnačten soubor: ",
                       kVerzeText, kSestaveni);
            if (!nastaveni_->Nastaveno()) PrvniSpusteni();
        } catch (const std::exception& e) {
            ZobrazVyjimku(e);
        }
        return kUspech;
    }

    static void Registruj(std::string_view skupina, const std::vector<Prikaz>& prikazy) {
        cad::editor::CommandStack& stack = cad::editor::host().commands();
        for (const Prikaz& p : prikazy) stack.addCommand(skupina, p.globalni, p.mistni, p.priznaky, p.obsluha);
    }

    void PrvniSpusteni() {
        const int odpoved = ZobrazZpravu(L"První spuštění - není nastavena např. předpona pro hladiny\nSpustit dialog "
                                         L"nastavení Utilit?",
                                         cad::ui::Buttons::YesNo, cad::ui::Icon::Question);
        if (odpoved == cad::ui::kIdYes) SpustNastaveni();
    }

    int Uvolneni() {
        try {
            cad::editor::Session& session = cad::editor::host();
            if (filtr_ != 0) session.modules().removeFilter(filtr_);
            filtr_ = 0;
            session.commands().removeGroup(kSkupinaUtilit);
            session.commands().removeGroup(kSkupinaNastaveni);
            nastaveni_.reset();
        } catch (const std::exception& e) {
            ZobrazVyjimku(e);
        }
        return kUspech;
    }

    int NactenVykres() {
        const auto& funkce = LispFunkceUtilit();
        for (std::size_t kod = 0; kod < funkce.size(); ++kod) {
            cad::editor::host().modules().defineFunction(funkce[kod].jmeno, static_cast<int>(kod));
        }
        if (nastaveni_) nastaveni_->ZapomenVykres();
        SrovnejJednotky();
        return kUspech;
    }

    // Aligns INSUNITSDEFSOURCE and INSUNITSDEFTARGET with the drawing's units.
    static void SrovnejJednotky() {
        try {
            const long jednotky = static_cast<long>(PracovniVykres().insunits());
            const long zdroj = CtiIntPromennou(L"INSUNITSDEFSOURCE");
            const long cil = CtiIntPromennou(L"INSUNITSDEFTARGET");
            if (zdroj == jednotky && cil == jednotky) return;
            Editor().setVar("INSUNITSDEFSOURCE", cad::editor::Value::longInt(jednotky));
            Editor().setVar("INSUNITSDEFTARGET", cad::editor::Value::longInt(jednotky));
        } catch (const CTorException&) {
            // A variable that cannot be read as an integer leaves both as they are.
        }
    }

    static int ZavrenVykres() {
        const auto& funkce = LispFunkceUtilit();
        for (std::size_t kod = 0; kod < funkce.size(); ++kod) {
            cad::editor::host().modules().undefineFunction(funkce[kod].jmeno, static_cast<int>(kod));
        }
        return kUspech;
    }

    static int VolaniFunkce() {
        VolejLispFunkci(cad::editor::host().modules().functionCode());
        return kUspech;
    }

    std::unique_ptr<CTorBaseNastav> nastaveni_;
    int filtr_ = 0;
};

CTorUtilityApp& Aplikace() {
    static CTorUtilityApp aplikace;
    return aplikace;
}

}  // namespace

CTorBaseNastav* Nastaveni() { return Aplikace().Nastaveni(); }

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int zprava, void* /*data*/) {
    return Aplikace().Zprava(zprava);
}

// The host framework's version exports; they carry no program logic.
extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return kVerze; }
extern "C" __attribute__((visibility("default"))) int odrxGetAPIVersion() { return kVerze; }
extern "C" __attribute__((visibility("default"))) void* odrxCreateModuleObject() { return nullptr; }
