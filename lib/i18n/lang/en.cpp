// The English interface texts: the base language that defines every key.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextEn = R"zorv(# Zorvalen interface texts: English
# Every key the program uses is defined here; the other languages fall back
# to English for any key they do not define.
# \n = line break, {name} = placeholder
lang.name = English

# Options
options.lang_system = System language

# Policies
policy.title = Policies
policy.MacroSecurity = Macro security
policy.TrustedLocations = Trusted locations
policy.TrustedPublishers = Trusted macro publishers
policy.DisableMacroEditor = Turn off the macro editor
policy.TemplatesFolder = Shared templates folder
policy.BuildingBlocksFolder = Shared building blocks folder
policy.LibraryFolder = Shared picture library folder
policy.OnlySharedTemplates = Only shared templates
policy.DefaultSheetFormat = Default format for spreadsheets
policy.DefaultDocFormat = Default format for documents
policy.UILanguage = Interface language
policy.SpellingLanguage = Spelling language
policy.DictionariesFolder = Shared dictionaries folder
policy.DisableGetData = Turn off Get Data from outside sources
policy.Proxy = Proxy
policy.ProxyBypass = Servers reached without the proxy
policy.SignInSites = Servers that get your Windows sign-in
policy.SupportEmail = Address for crash reports
policy.FontSubstitutes = Font substitutes
policy.CertificateRoots = Organization's root certificates
policy.SignatureLevel = Signature level
policy.TimestampURL = Time-stamp authority
policy.Renderer = Graphics renderer
policy.LockFiles = Lock files
policy.LinkSecurity = Links in documents
policy.ProtectedView = Protected View for downloaded files
policy.AllowAIAssistants = Allow AI assistants (MCP)
policy.AllowAutomationAPI = Allow the automation API
policy.AutosaveMinutes = Minutes between recovery copies
policy.RequiredProperties = Required properties
policy.CheckBeforeSharing = Check before sharing
policy.BrandFonts = Brand fonts
policy.BrandColors = Brand colors
policy.ForbiddenTerms = Forbidden terms

# Project plan fields
plan.field.id = ID
plan.field.wbs = WBS
plan.field.name = Task
plan.field.duration = Duration
plan.field.start = Start
plan.field.finish = Finish
plan.field.predecessors = Predecessors
plan.field.resources = Resources
plan.field.percent = % Complete
plan.field.notes = Notes
plan.field.mode = Mode
plan.field.constraint = Constraint
plan.field.constraint_date = Constraint Date
plan.field.priority = Priority
plan.field.fixed_cost = Fixed Cost
plan.field.cost = Cost
plan.field.work = Work
plan.field.slack = Total Slack
plan.field.actual_start = Actual Start
plan.field.actual_finish = Actual Finish
plan.field.baseline_start = Baseline Start
plan.field.baseline_finish = Baseline Finish
plan.field.baseline_cost = Baseline Cost
plan.field.start_variance = Start Variance
plan.field.finish_variance = Finish Variance
plan.field.cost_variance = Cost Variance
plan.field.level_delay = Leveling Delay
plan.field.pv = Planned Value
plan.field.ev = Earned Value
plan.field.ac = Actual Cost
plan.field.sv = SV
plan.field.cv = CV
plan.field.spi = SPI
plan.field.cpi = CPI
plan.field.eac = EAC
plan.field.vac = VAC
plan.field.res_name = Resource
plan.field.res_type = Type
plan.field.res_capacity = Max Units
plan.field.res_calendar = Calendar
plan.field.res_rate = Rate
plan.field.res_per_use = Cost/Use
)zorv";

}  // namespace zorv::i18n
