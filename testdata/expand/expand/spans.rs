// OPTIONS: --spans
// `fn` at `async`, `'life0` at `&`, `__arg1` at its pattern with mixed-site
// hygiene, `Box::pin(async move` at `async`, everything else generated at the
// call site.
#[velkan]
impl Tr for S {
    async fn f(&self, (a, b): (u8, u8)) -> u8 {
        a + b
    }
}
// ---- expanded ----
impl/*6:1*/ Tr/*6:6*/ for/*6:9*/ S/*6:13*/ {/*6:15*/
    #/*call-site*/[/*call-site*/allow/*call-site*/(/*call-site*/elided_named_lifetimes/*call-site*/,/*call-site*/ clippy/*call-site*/::/*call-site*/async_yields_async/*call-site*/,/*call-site*/ clippy/*call-site*/::/*call-site*/diverging_sub_expression/*call-site*/,/*call-site*/ clippy/*call-site*/::/*call-site*/let_unit_value/*call-site*/,/*call-site*/ clippy/*call-site*/::/*call-site*/needless_arbitrary_self_type/*call-site*/,/*call-site*/ clippy/*call-site*/::/*call-site*/no_effect_underscore_binding/*call-site*/,/*call-site*/ clippy/*call-site*/::/*call-site*/shadow_same/*call-site*/,/*call-site*/ clippy/*call-site*/::/*call-site*/type_complexity/*call-site*/,/*call-site*/ clippy/*call-site*/::/*call-site*/type_repetition_in_bounds/*call-site*/,/*call-site*/ clippy/*call-site*/::/*call-site*/used_underscore_binding/*call-site*/)]
    fn/*7:5*/ f/*7:14*/</*7:14*/'life0/*7:16*/,/*call-site*/ 'velkan/*call-site*/>/*7:15*/(/*7:15*/&/*7:16*/'life0/*7:16*/ self/*7:17*/,/*7:21*/ __arg1/*mixed@7:23*/:/*7:29*/ (/*7:31*/u8/*7:32*/,/*7:34*/ u8/*7:36*/)) ->/*7:41*/ ::/*call-site*/core/*call-site*/::/*call-site*/pin/*call-site*/::/*call-site*/Pin/*call-site*/</*call-site*/Box/*call-site*/</*call-site*/dyn/*call-site*/ ::/*call-site*/core/*call-site*/::/*call-site*/future/*call-site*/::/*call-site*/Future/*call-site*/</*call-site*/Output/*call-site*/ =/*call-site*/ u8/*7:44*/>/*call-site*/ +/*call-site*/ ::/*call-site*/core/*call-site*/::/*call-site*/marker/*call-site*/::/*call-site*/Send/*call-site*/ +/*call-site*/ 'velkan/*call-site*/>>/*call-site*/
    where/*call-site*/
        'life0/*7:16*/:/*7:16*/ 'velkan/*7:16*/,/*call-site*/
        Self/*call-site*/:/*call-site*/ 'velkan/*call-site*/
    {/*7:47*/
        Box/*7:5*/::/*7:5*/pin/*7:5*/(/*7:5*/async/*7:5*/ move/*7:5*/ {/*7:5*/
            if/*call-site*/ let/*call-site*/ ::/*call-site*/core/*call-site*/::/*call-site*/option/*call-site*/::/*call-site*/Option/*call-site*/::/*call-site*/Some/*call-site*/(/*call-site*/__ret/*call-site*/) =/*call-site*/ ::/*call-site*/core/*call-site*/::/*call-site*/option/*call-site*/::/*call-site*/Option/*call-site*/::/*call-site*/None/*call-site*/::</*call-site*/u8/*7:44*/>/*call-site*/ {/*call-site*/
                #/*call-site*/[/*call-site*/allow/*call-site*/(/*call-site*/unreachable_code/*call-site*/)]
                return/*call-site*/ __ret/*call-site*/;/*call-site*/
            }
            let/*call-site*/ __self/*7:17*/ =/*call-site*/ self/*7:17*/;/*call-site*/
            let/*call-site*/ (/*7:23*/a/*7:24*/,/*7:25*/ b/*7:27*/) =/*call-site*/ {/*call-site*/
                let/*call-site*/ __arg1/*mixed@7:23*/ =/*call-site*/ __arg1/*mixed@7:23*/;/*call-site*/
                __arg1/*mixed@7:23*/
            };/*call-site*/
            let/*call-site*/ __ret/*call-site*/:/*call-site*/ u8/*7:44*/ =/*call-site*/ {/*7:47*/
                a/*8:9*/ +/*8:11*/ b/*8:13*/
            };/*call-site*/
            #/*call-site*/[/*call-site*/allow/*call-site*/(/*call-site*/unreachable_code/*call-site*/)]
            __ret/*call-site*/
        })
    }
}
