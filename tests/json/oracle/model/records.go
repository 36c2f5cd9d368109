// Package model holds the service's records in the shapes the plug-in decodes, so that decoding
// errors name the types the way the plug-in's texts do ("model.Deployment", "Group.group_A.label").
package model

type Backend struct {
	NubivexBackend string `json:"nubivex_backend"`
	Type           string `json:"type"`
	CloudBackend   string `json:"cloud_backend"`
}

type Group struct {
	Guid        string `json:"guid"`
	Uri         string `json:"uri"`
	Label       string `json:"label"`
	InitialSize int32  `json:"initial_size"`
	CurrentSize int32  `json:"current_size"`
	Mapped      bool   `json:"mapped"`
}

type PhaseInfo struct {
	Id              int64  `json:"id"`
	StartTime       string `json:"start_time"`
	CompletionTime  string `json:"completion_time"`
	DesiredDuration int32  `json:"desired_duration"`
}

type Deployment struct {
	Id             string      `json:"_id"`
	OrgId          string      `json:"org_id"`
	Org            string      `json:"org"`
	SpaceId        string      `json:"space_id"`
	Space          string      `json:"space"`
	Backends       Backend     `json:"backends"`
	CloudBackend   string      `json:"cloud_backend"`
	Label          string      `json:"label"`
	Description    string      `json:"description"`
	AutoTransition bool        `json:"autotransition"`
	Status         string      `json:"status"`
	CurrentPhase   int64       `json:"current_phase"`
	Routes         []string    `json:"routes"`
	GroupA         Group       `json:"group_A"`
	GroupB         Group       `json:"group_B"`
	Phases         []PhaseInfo `json:"phases"`
	Algorithm      string      `json:"algorithm"`
	StatusMessages []string    `json:"status_messages"`
}

type GroupSummary struct {
	Label       string `json:"label"`
	InitialSize int32  `json:"initial_size"`
	CurrentSize int32  `json:"current_size"`
	Mapped      bool   `json:"mapped"`
}

type PhaseSummary struct {
	Id              int64  `json:"id"`
	StartTime       string `json:"start_time"`
	CompletionTime  string `json:"completion_time"`
	DesiredDuration int32  `json:"desired_duration"`
}

type DeploySummary struct {
	Id           string         `json:"_id"`
	Label        string         `json:"label"`
	Description  string         `json:"description"`
	Status       string         `json:"status"`
	OrgId        string         `json:"org_id"`
	Org          string         `json:"org"`
	SpaceId      string         `json:"space_id"`
	Space        string         `json:"space"`
	GroupA       GroupSummary   `json:"group_A"`
	GroupB       GroupSummary   `json:"group_B"`
	Phases       []PhaseSummary `json:"phases"`
	Backends     Backend        `json:"backends"`
	Routes       []string       `json:"routes"`
	CurrentPhase int64          `json:"current_phase"`
}

type UpdateServerInfo struct {
	CloudBackends []string `json:"cloud_backends"`
	Version       string   `json:"version"`
	UiEndpoint    string   `json:"update_gui_url"`
}

type UpdateServerError struct {
	StatusText string `json:"statusText"`
	MoreInfo   string `json:"moreInfo"`
	Message    string `json:"message"`
	Exception  string `json:"exception"`
}
