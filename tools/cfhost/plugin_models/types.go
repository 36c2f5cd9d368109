// Package plugin_models holds the reply records of the host's queries. Organization and Space are
// the host's exact shapes (embedded structs travel as a field named after their type); the records
// of the app, org, space and service queries are reduced to a few fields, since this emulator only
// answers those queries with empty values.
package plugin_models

type Organization struct {
	OrganizationFields
}

type OrganizationFields struct {
	Guid            string
	Name            string
	QuotaDefinition QuotaFields
}

type QuotaFields struct {
	Guid                    string
	Name                    string
	MemoryLimit             int64
	InstanceMemoryLimit     int64
	RoutesLimit             int
	ServicesLimit           int
	NonBasicServicesAllowed bool
}

type Space struct {
	SpaceFields
}

type SpaceFields struct {
	Guid string
	Name string
}

type GetAppModel struct {
	Guid             string
	Name             string
	State            string
	InstanceCount    int
	RunningInstances int
	Memory           int64
	DiskQuota        int64
	SpaceGuid        string
}

type GetAppsModel struct {
	Name             string
	Guid             string
	State            string
	TotalInstances   int
	RunningInstances int
	Memory           int64
	DiskQuota        int64
}

type GetOrgs_Model struct {
	Guid string
	Name string
}

type GetSpaces_Model struct {
	Guid string
	Name string
}

type GetOrgUsers_Model struct {
	Guid     string
	Username string
	IsAdmin  bool
	Roles    []string
}

type GetSpaceUsers_Model struct {
	Guid     string
	Username string
	IsAdmin  bool
	Roles    []string
}

type GetOrg_Model struct {
	Guid            string
	Name            string
	QuotaDefinition QuotaFields
}

type GetSpace_Model struct {
	Guid         string
	Name         string
	Organization GetOrgs_Model
}

type GetService_Model struct {
	Guid           string
	Name           string
	DashboardUrl   string
	IsUserProvided bool
	LastOperation  string
}

type GetServices_Model struct {
	Guid             string
	Name             string
	IsUserProvided   bool
	ApplicationNames []string
}
