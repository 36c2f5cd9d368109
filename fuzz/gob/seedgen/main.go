// Command seedgen writes a gob stream that uses the kinds the host protocol itself never sends
// (interface values, nested type definitions inside them, pointers, a marshalled time, an array of
// floats, maps of interfaces), encoded by Go's own encoder, as a seed for the decoder's fuzz corpus:
//
//	go run . > ../corpus/app-with-interfaces.bin
//
// Go writes map entries in random order, so the bytes differ from run to run; any run will do.
package main

import (
	"bytes"
	"encoding/gob"
	"os"
	"time"
)

type Stack struct{ Name string }

type App struct {
	Name      string
	Env       map[string]interface{}
	Created   *time.Time
	Stack     *Stack
	Ratios    [2]float64
	Any       interface{}
	Instances []map[string]interface{}
}

func main() {
	gob.Register(map[string]interface{}{})
	gob.Register([]interface{}{})
	t := time.Date(2026, 1, 2, 3, 4, 5, 0, time.UTC)
	app := App{
		Name:      "web",
		Env:       map[string]interface{}{"PORT": "8080", "N": 3, "F": 1.5, "B": true},
		Created:   &t,
		Stack:     &Stack{Name: "cflinuxfs4"},
		Ratios:    [2]float64{0.25, 17},
		Any:       []interface{}{"x", int64(-2)},
		Instances: []map[string]interface{}{{"state": "RUNNING"}},
	}
	var b bytes.Buffer
	enc := gob.NewEncoder(&b)
	if err := enc.Encode(app); err != nil {
		panic(err)
	}
	os.Stdout.Write(b.Bytes())
}
